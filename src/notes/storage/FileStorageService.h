#pragma once

#include "notes/storage/FolderCase.h"
#include "notes/storage/FolderScanner.h"
#include "notes/storage/Note.h"
#include "notes/storage/NoteIndexEntry.h"
#include "platform/FolderPlace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The one service between the notes models and the file system.
//
// It decides which folder holds the notes (the folder the user chose, the
// legacy folder of earlier versions beside the index, or Documents/Vellomar),
// lists and reads note files, trashes, deletes and renames one note's file
// (to the readable name ReadableNames gives it),
// and reads and writes the index of identifiers and order. Note files are
// written by NoteFileWriter, which never overwrites another program's
// change. Of the file system it remembers only the folders' devices
// (rememberFolderDevices()); it shows nothing to the user (callers decide
// what to report) and runs on the caller's thread.
//
// A change of the notes folder that the user asks for (Settings' "Change…")
// is told to every notes model by two signals, before anything moves and
// once the new folder is in use.
//
// Paths are plain absolute file-system paths without a trailing slash.
class FileStorageService : public QObject
{
    Q_OBJECT
public:
    // Whether the current notes folder is there.
    struct FolderState {
        enum class Kind { Missing, Ok };
        Kind kind = Kind::Ok;
        QString path; // the folder asked for, when Missing

        static FolderState ok() { return {Kind::Ok, {}}; }
        static FolderState missing(const QString &path) { return {Kind::Missing, path}; }
        bool isOk() const { return kind == Kind::Ok; }
        bool isMissing() const { return kind == Kind::Missing; }

        // Both ok, or both missing with equal paths.
        friend bool operator==(const FolderState &a, const FolderState &b)
        {
            if (a.kind != b.kind)
                return false;
            return a.kind == Kind::Ok || a.path == b.path;
        }
        friend bool operator!=(const FolderState &a, const FolderState &b) { return !(a == b); }
    };

    // The result of trash().
    struct TrashOutcome {
        enum class Kind {
            Trashed, // in the Trash, or there was no file to move
            NoTrash, // the volume has no Trash
            Failed,  // any other failure
        };
        Kind kind = Kind::Trashed;
        QString error; // a readable description for NoTrash and Failed

        static TrashOutcome trashed() { return {Kind::Trashed, {}}; }
        static TrashOutcome noTrash(const QString &error) { return {Kind::NoTrash, error}; }
        static TrashOutcome failed(const QString &error) { return {Kind::Failed, error}; }
    };

    // The process-wide instance, made on first use (safely when two threads
    // ask at once) without a base, so it reads and writes the settings.
    static FileStorageService &shared();

    // Without a base the root is the application folder and the notes folder
    // is resolved from the settings. With a base, the base replaces the
    // application folder, base/Notes is created and used, and no setting is
    // read or written (tests and benchmarks run the service this way).
    explicit FileStorageService(std::optional<QString> base = std::nullopt);
    virtual ~FileStorageService();

    FileStorageService(const FileStorageService &) = delete;
    FileStorageService &operator=(const FileStorageService &) = delete;

    virtual QString notesDirectory() const;
    virtual FolderState folderState() const;

    // Settles on the stored folder, the legacy folder or the default folder.
    virtual void resolveNotesFolder();
    // Documents/Vellomar, or the legacy folder when that cannot be created.
    virtual void useDefaultFolder();
    // Switches to `folder`, whether or not it exists, and stores it.
    virtual void setNotesFolder(const QString &folder);
    // The user chose another notes folder: before any file is copied there,
    // every notes model writes its pending edits into the current one.
    void prepareNotesFolderChange();
    // setNotesFolder() at the end of that change; every notes model then
    // reloads from `folder`. `renamed` maps the old name of each file moved
    // there under another name to its new name.
    void changeNotesFolder(const QString &folder, const QHash<QString, QString> &renamed);
    // True when any direct entry of `folder` has the extension "md" (any case).
    virtual bool hasMarkdownFiles(const QString &folder) const;
    // Asks the desktop to download every cloud placeholder (".x.icloud").
    virtual void downloadPlaceholders();
    // Asks the desktop to download one cloud placeholder.
    virtual void downloadPlaceholder(const QString &path);

    // Every readable note file of the notes folder, in listing order, with
    // what was read of each file; files `known` from an earlier scan whose
    // identity did not change are not read again, nor are the files of
    // `own` that still are as this program wrote them.
    virtual FolderScanner::Result scanNotes(const FolderScanner::Records &known = {},
                                            const FolderScanner::Untrusted &untrusted = {},
                                            const FolderScanner::OwnWrites &own = {});
    // How long before a scan reads a file its last change must lie for the
    // next scan to trust what was read (FolderScanner::scan()). Tests that
    // write a file and scan it at once set a shorter one.
    std::chrono::nanoseconds trustMargin() const { return m_trustMargin; }
    void setTrustMargin(std::chrono::nanoseconds margin) { m_trustMargin = margin; }
    virtual TrashOutcome trash(const Note &note);
    virtual std::optional<QString> deletePermanently(const Note &note);
    // Whether a file whose stem is `current` already carries the readable stem `desired`.
    virtual bool fileNameMatches(const QString &current, const QString &desired) const;
    // Gives the note's file its readable name; the new file name, or none
    // when the file did not move (the name is right, the file is not there,
    // or the move failed).
    virtual std::optional<QString> renameToReadableName(const Note &note);
    // The name renameToReadableName() would give the note's file now, moving
    // nothing; none when the name is right. `consulted` hears every name
    // whose presence in the folder the answer depends on. `taken`, when
    // given, answers for the folder whether an entry of a name exists.
    std::optional<QString> readableRenameTarget(const Note &note,
                                                const std::function<void(const QString &)> &consulted = {},
                                                const std::function<bool(const QString &)> &taken = {});
    // The native names of every entry of the notes folder, for answering
    // many questions of presence from one listing; none when the folder
    // cannot be listed, or when it ignores letter case (there a name may be
    // taken by an entry spelled otherwise, which only the folder can tell).
    std::optional<QSet<QByteArray>> entryNamesIfExact() const;
    // Gives the file `from` of the notes folder the name `to`, never over
    // another file; false when it did not move.
    virtual bool moveFile(const QString &from, const QString &to);
    // The saved list order: from the index, else from the legacy "order.json".
    virtual QList<QUuid> loadOrder();
    // Writes the index for the notes in list order; true when written.
    // Unless the caller knows the index holds something else, an index that
    // already holds exactly this is left as it is.
    virtual bool writeIndex(const QList<Note> &notes, bool knownToDiffer = false);
    // Removes the legacy "order.json", ignoring every error.
    virtual void removeLegacyOrderFile();
    // Removes the temporary files that saves (and folder probes) of an
    // earlier run left in the notes folder when they were cut short, among
    // `names` (native names of entries a listing of the folder just showed):
    // only regular files named as this program names them, and only those
    // last written before this process started, so no save under way is
    // touched.
    void removeStaleSaveFiles(const QList<QByteArray> &names);
    // The same for the temporary files that index writes of an earlier run
    // left beside the index.
    void removeStaleIndexFiles();

    // Notes where the notes folder and the index's folder are now (the
    // mount and device each path leads to), as their notes are read from
    // them (after a load, and when a drive that went away is back). From
    // then on, a write into either folder while its path leads to another
    // mount or device (the drive was unmounted, or a bind mount undone,
    // and the mount point left behind shows at its place) is refused: what
    // it wrote would be hidden under the drive once the drive is back.
    // Until this is called, and after the notes folder changed, writes are
    // not checked. A place remembered for the index is kept while its drive
    // is away.
    void rememberFolderDevices();
    // Why nothing may be written into the notes folder now: none when it is
    // where it was remembered (or nothing is), else a readable description.
    // A drive back at the folder's path under another mount or device
    // number counts as the folder's when it holds this folder's notes (a
    // file of one of the notes listed in the index last written, or the
    // index when it lies in the folder): it is remembered there from then on.
    std::optional<QString> notesFolderMovedAway();
    // Whether the index's folder is where it was remembered (or nothing
    // is); a drive back under another number counts when it holds the index
    // again (or, when there was none yet, the folders that were there).
    bool indexFolderInPlace();

    QString legacyNotesDirectory() const { return m_legacyNotesDirectory; }
    QString indexFilePath() const { return m_indexFilePath; }
    QString legacyOrderFilePath() const { return m_legacyOrderFilePath; }

    // How names are compared in the notes folder (see FolderCase).
    FolderCase folderCase() const;

    // Reads one note file: only a regular file (not a link, a folder or
    // anything else) holding valid UTF-8. Its identifier comes from `ids` by
    // the file name's key in `names`, else from a stem that is a UUID text,
    // else is new.
    static std::optional<Note> readNoteFile(const QString &path, const QHash<QString, QUuid> &ids,
                                            const FolderCase &names = {});
    // The default notes folder: Documents/Vellomar.
    static QString makeDocumentsFolderURL();
    // A name's path extension: what follows its last dot, unless that dot is
    // the first character. Empty when there is none.
    static QString pathExtension(const QString &name);
    // The name without its path extension and that dot.
    static QString stem(const QString &name);
    // Whether something (a file, folder or link, even a dangling one) exists at `path`.
    static bool entryExists(const QString &path);

protected:
    // Renames `source` to `target` unless an entry `target` exists, as
    // ::renameat2 with RENAME_NOREPLACE does: 0, or -1 with errno set (EINVAL,
    // ENOSYS or EOPNOTSUPP on a file system that cannot be told to keep the
    // target, where moveFile() falls back to QFile's rename).
    virtual int renameKeepingTarget(const QByteArray &source, const QByteArray &target) const;
    virtual void setNotesDirectory(const QString &folder);
    virtual void setFolderState(const FolderState &state);

signals:
    // Told by prepareNotesFolderChange().
    void willChangeNotesFolder();
    // Told by changeNotesFolder() once the folder is in use.
    void notesFolderChanged(const QHash<QString, QString> &renamed);

private:
    QString filePath(const QString &filename) const;
    QList<NoteIndexEntry> readIndex() const;

    QString m_notesDirectory;
    QString m_legacyNotesDirectory;
    FolderState m_folderState;
    QString m_indexFilePath;
    QString m_legacyOrderFilePath;
    std::chrono::nanoseconds m_trustMargin = FolderScanner::defaultTrustMargin;
    FolderPlace m_notesPlace;
    FolderPlace m_indexPlace;
    bool m_indexExisted = false;
    // Some of the file names the index was last written with: how a drive
    // back at the notes folder's path is told to hold this folder's notes
    // (a few names, so telling it costs a few look-ups, not a listing).
    QStringList m_someNoteFiles;
    static constexpr qsizetype someNoteFilesCount = 32;
};
