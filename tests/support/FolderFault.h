#pragma once

#include <QString>

// Makes a folder unusable for writing, the ways a notes folder fails while
// the application runs, and undoes it. Read-only also holds for a test that
// runs as root: the process then gives up its right to ignore file
// permissions while the fault lasts.
class FolderFault
{
public:
    enum class Kind {
        Removed,        // the folder is moved away
        ReadOnly,       // no entry can be made in it
        ReplacedByFile, // moved away, and a file takes its path
    };

    FolderFault(const QString &folder, Kind kind);
    ~FolderFault(); // undoes the fault

    bool applied() const { return m_applied; }
    void undo();

    static QString name(Kind kind);

private:
    QString m_folder;
    QString m_away;
    Kind m_kind;
    bool m_applied = false;
    bool m_droppedOverride = false;
};
