#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How file names are compared in one folder.
//
// Most Linux folders tell "Todo.md" and "todo.md" apart: there the two are two
// files, and names are compared exactly. A FAT, exFAT or SMB volume, or an
// ext4 folder with case folding, ignores letter case: there both names lead
// to one file, and names are compared lower-cased. Every place that matches
// note files by name asks the notes folder's FolderCase for the key to use,
// so two files that differ only in case are two notes wherever the folder
// keeps them apart.
class FolderCase
{
public:
    // Names compared exactly (the folder tells case apart).
    FolderCase() = default;
    explicit FolderCase(bool ignoresCase)
        : m_ignoresCase(ignoresCase)
    {
    }

    // The decision for `folder`, made once per folder (and again only when
    // another file system is mounted there). Safe to call from any thread.
    static FolderCase of(const QString &folder);
    // The same, where `listed` gives names that a listing of the folder just
    // showed (with each name every name of the folder that differs from it
    // only in letter case), so that a decision still to be made can look at
    // those rather than list the folder again.
    static FolderCase of(const QString &folder, const std::function<QList<QByteArrayView>()> &listed);

    // Does this folder ignore letter case?
    bool ignoresCase() const { return m_ignoresCase; }
    // The text names are compared by: the name itself, or lower-cased.
    QString key(const QString &name) const;
    // Whether two names lead to the same entry of the folder.
    bool same(const QString &a, const QString &b) const { return key(a) == key(b); }

    // Asks the folder itself, without the remembered decisions: its case
    // folding attribute, then an entry of it looked up under another letter
    // case (a short-lived hidden probe file when it holds none), then, when
    // nothing can be written there, the kind of file system.
    static bool probeIgnoresCase(const QString &folder);

private:
    bool m_ignoresCase = false;
};
