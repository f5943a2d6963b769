#pragma once

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the desktop's opener program (xdg-open): a shell script in
// a temporary folder that notes the arguments it was run with and exits
// with `exitCode`. xdg-open exits 3 when no program on the desktop opens
// the address. Hand program() to a Desktop.
class OpenerScript
{
public:
    explicit OpenerScript(int exitCode);

    QString program() const;
    // The arguments of each run, in the order the runs ended.
    QList<QStringList> runs() const;

private:
    QTemporaryDir m_folder;
};
