#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder with small helpers for writing and reading its files
// byte for byte.
class TestFolder
{
public:
    TestFolder();

    QString path() const;
    QString filePath(const QString &name) const;
    // Writes bytes to name (relative to the folder), creating sub-folders.
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    bool exists(const QString &name) const;
    // The folder's direct entries, sorted, hidden ones included.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
};
