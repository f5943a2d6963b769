#include "notes/storage/FileStorageService.h"

#include "notes/storage/FolderScanner.h"
#include "notes/storage/ReadableNames.h"
#include "text/NoteText.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString markdownExtension = QStringLiteral("md");

// When this process started (set while the program loads): temporary files
// last written before then belong to an earlier run.
const struct timespec processStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// Whether `name` is one of `prefixes` followed by the six letters or digits
// that make a temporary name unique.
bool isTemporaryName(const QByteArray &name, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        const QByteArray p(prefix);
        if (!name.startsWith(p) || name.size() != p.size() + 6)
            continue;
        bool random = true;
        for (const char c : name.mid(p.size()))
            random = random && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (random)
            return true;
    }
    return false;
}

// Removes `path` when it is a regular file last written before this process
// started: a temporary file of an earlier run, never one of a write under way.
void removeIfFromEarlierRun(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const bool before = st.st_mtim.tv_sec < processStart.tv_sec
        || (st.st_mtim.tv_sec == processStart.tv_sec && st.st_mtim.tv_nsec < processStart.tv_nsec);
    if (before)
        ::unlink(path.constData());
}

QString cleanFolderPath(const QString &path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

// The direct entries of a folder, hidden ones included, in the order the
// file system lists them: each entry's name and its native bytes. None when
// the folder cannot be listed.
struct Entry {
    QString name;
    QByteArray native;
};

// Hands `each` the native name of every direct entry of `folder` (not "."
// or ".."); false when the folder cannot be listed to its end.
bool forEachNativeEntry(const QString &folder, const std::function<void(const char *native)> &each)
{
    if (folder.isEmpty())
        return false;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (!d)
            break;
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            each(d->d_name);
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    return !failed;
}

std::optional<QList<Entry>> listEntries(const QString &folder)
{
    QList<Entry> entries;
    const bool listed = forEachNativeEntry(folder, [&](const char *name) {
        const QByteArray native(name);
        entries.append({QFile::decodeName(native), native});
    });
    if (!listed)
        return std::nullopt;
    return entries;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

FileStorageService &FileStorageService::shared()
{
    // A function-local static is initialised exactly once, also when two
    // threads get here first at the same time.
    static FileStorageService instance(std::nullopt);
    return instance;
}

FileStorageService::FileStorageService(std::optional<QString> base)
{
    const QString root = base ? cleanFolderPath(*base) : Paths::applicationFolder();
    m_legacyNotesDirectory = root + QStringLiteral("/Notes");
    m_notesDirectory = m_legacyNotesDirectory;
    m_indexFilePath = root + QStringLiteral("/index.json");
    m_legacyOrderFilePath = root + QStringLiteral("/order.json");
    if (base)
        QDir().mkpath(m_notesDirectory);
    else
        resolveNotesFolder();
}

FileStorageService::~FileStorageService() = default;

QString FileStorageService::notesDirectory() const
{
    return m_notesDirectory;
}

FileStorageService::FolderState FileStorageService::folderState() const
{
    return m_folderState;
}

void FileStorageService::setNotesDirectory(const QString &folder)
{
    m_notesDirectory = folder;
    m_notesPlace = FolderPlace(); // its notes are not read yet
}

void FileStorageService::rememberFolderDevices()
{
    m_notesPlace = FolderPlace::of(notesDirectory());
    if (!m_indexPlace.remembers() || indexFolderInPlace()) {
        m_indexPlace = FolderPlace::of(folderOf(m_indexFilePath));
        m_indexExisted = QFileInfo::exists(m_indexFilePath);
    }
}

std::optional<QString> FileStorageService::notesFolderMovedAway()
{
    if (m_notesPlace.onSameMount())
        return std::nullopt;
    // Another mount or device at the path: the mount point left behind (or
    // another drive), or this folder's drive back under a new number.
    bool holdsOurNotes = false;
    for (const QString &name : std::as_const(m_someNoteFiles)) {
        if (entryExists(filePath(name))) {
            holdsOurNotes = true;
            break;
        }
    }
    const QString indexFolder = folderOf(m_indexFilePath);
    if (!holdsOurNotes && (indexFolder == notesDirectory() || indexFolder.startsWith(notesDirectory() + u'/')))
        holdsOurNotes = entryExists(m_indexFilePath);
    if (holdsOurNotes) {
        m_notesPlace = FolderPlace::of(notesDirectory());
        return std::nullopt;
    }
    return QStringLiteral("The folder is no longer on the drive its notes were read from; the drive may have been "
                          "removed or unmounted");
}

bool FileStorageService::indexFolderInPlace()
{
    if (m_indexPlace.onSameMount()) {
        m_indexExisted = m_indexExisted || QFileInfo::exists(m_indexFilePath);
        return true;
    }
    const bool back = m_indexExisted ? QFileInfo::exists(m_indexFilePath) : m_indexPlace.reachesAsDeep();
    if (!back)
        return false;
    m_indexPlace = FolderPlace::of(folderOf(m_indexFilePath));
    return true;
}

void FileStorageService::setFolderState(const FolderState &state)
{
    m_folderState = state;
}

void FileStorageService::resolveNotesFolder()
{
    Settings &settings = Settings::shared();
    if (const std::optional<QString> stored = settings.optionalString(SettingsKeys::notesFolderPath)) {
        // The user's folder: used as it is, created never. An empty or
        // relative path names no folder of its own (it would mean the working
        // directory), so it counts as missing too.
        const QString path = cleanFolderPath(*stored);
        setNotesDirectory(path);
        setFolderState(isFolder(path) ? FolderState::ok() : FolderState::missing(path));
        return;
    }
    // Notes of an earlier version stay where they are. The index alone
    // points there only while the legacy folder exists: the index is kept
    // for every notes folder, so after a lost setting it would otherwise
    // send the notes to a folder that is not there, where every save fails.
    if (hasMarkdownFiles(m_legacyNotesDirectory)
        || (entryExists(m_indexFilePath) && isFolder(m_legacyNotesDirectory))) {
        setNotesDirectory(m_legacyNotesDirectory);
        settings.setString(SettingsKeys::notesFolderPath, m_legacyNotesDirectory);
        return;
    }
    useDefaultFolder();
}

void FileStorageService::useDefaultFolder()
{
    Settings &settings = Settings::shared();
    const QString documents = makeDocumentsFolderURL();
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isDir()) {
        setNotesDirectory(documents);
        settings.setBoolean(SettingsKeys::notesFolderDocumentsRefused, false);
    } else {
        QDir().mkpath(m_legacyNotesDirectory);
        setNotesDirectory(m_legacyNotesDirectory);
        settings.setBoolean(SettingsKeys::notesFolderDocumentsRefused, true);
    }
    setFolderState(FolderState::ok());
    settings.setString(SettingsKeys::notesFolderPath, notesDirectory());
}

void FileStorageService::setNotesFolder(const QString &folder)
{
    const QString path = cleanFolderPath(folder);
    setNotesDirectory(path);
    setFolderState(isFolder(path) ? FolderState::ok() : FolderState::missing(path));
    Settings &settings = Settings::shared();
    settings.setString(SettingsKeys::notesFolderPath, path);
    settings.setBoolean(SettingsKeys::notesFolderDocumentsRefused, false);
}

void FileStorageService::prepareNotesFolderChange()
{
    emit willChangeNotesFolder();
}

void FileStorageService::changeNotesFolder(const QString &folder, const QHash<QString, QString> &renamed)
{
    setNotesFolder(folder);
    emit notesFolderChanged(renamed);
}

bool FileStorageService::hasMarkdownFiles(const QString &folder) const
{
    const std::optional<QList<Entry>> entries = listEntries(folder);
    if (!entries)
        return false;
    for (const Entry &entry : *entries) {
        if (NoteText::lowercased(pathExtension(entry.name)) == markdownExtension)
            return true;
    }
    return false;
}

void FileStorageService::downloadPlaceholders()
{
    const QString folder = notesDirectory();
    const std::optional<QList<Entry>> entries = listEntries(folder);
    if (!entries)
        return;
    for (const Entry &entry : *entries) {
        if (entry.name.startsWith(u'.') && pathExtension(entry.name) == QStringLiteral("icloud"))
            downloadPlaceholder(folder + u'/' + entry.name);
    }
}

void FileStorageService::downloadPlaceholder(const QString &path)
{
    Desktop::current().startDownloadingPlaceholder(path);
}

FolderScanner::Result FileStorageService::scanNotes(const FolderScanner::Records &known,
                                                    const FolderScanner::Untrusted &untrusted,
                                                    const FolderScanner::OwnWrites &own)
{
    return FolderScanner::scan(notesDirectory(), m_indexFilePath, known, untrusted, m_trustMargin, own);
}

FileStorageService::TrashOutcome FileStorageService::trash(const Note &note)
{
    if (note.filename.isEmpty())
        return TrashOutcome::trashed();
    const QString path = filePath(note.filename);
    if (!entryExists(path))
        return TrashOutcome::trashed();
    const TrashResult result = Desktop::current().moveToTrash(path);
    switch (result.status) {
    case TrashResult::Status::Trashed:
        return TrashOutcome::trashed();
    case TrashResult::Status::NoTrash:
        return TrashOutcome::noTrash(result.error);
    case TrashResult::Status::Failed:
        break;
    }
    return TrashOutcome::failed(result.error);
}

std::optional<QString> FileStorageService::deletePermanently(const Note &note)
{
    if (note.filename.isEmpty())
        return std::nullopt;
    const QString path = filePath(note.filename);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("“%1” couldn’t be removed because it doesn’t exist.").arg(note.filename);
    // A note's file is a regular file; if a folder has taken its name since,
    // removing that folder with everything in it is not what the user agreed to.
    if (info.isDir() && !info.isSymLink())
        return QStringLiteral("“%1” couldn’t be removed because it is a folder.").arg(note.filename);
    QFile file(path);
    if (file.remove())
        return std::nullopt;
    return QStringLiteral("“%1” couldn’t be removed. %2").arg(note.filename, file.errorString());
}

bool FileStorageService::fileNameMatches(const QString &current, const QString &desired) const
{
    return ReadableNames(notesDirectory(), folderCase()).matches(current, desired);
}

std::optional<QString> FileStorageService::readableRenameTarget(const Note &note,
                                                               const std::function<void(const QString &)> &consulted,
                                                               const std::function<bool(const QString &)> &taken)
{
    return ReadableNames(notesDirectory(), folderCase()).renameTarget(note, consulted, taken);
}

std::optional<QString> FileStorageService::renameToReadableName(const Note &note)
{
    if (notesFolderMovedAway())
        return std::nullopt; // the note keeps the name its file has on the drive
    const std::optional<QString> newName = readableRenameTarget(note);
    if (!newName)
        return std::nullopt;
    // A name given in memory only would have the next save write the text
    // under it, beside the old file (the folder was away, or the file is
    // gone for now): the note keeps its name and a later rename tries again.
    if (!entryExists(filePath(note.filename)) || !moveFile(note.filename, *newName))
        return std::nullopt;
    return newName;
}

std::optional<QSet<QByteArray>> FileStorageService::entryNamesIfExact() const
{
    if (folderCase().ignoresCase())
        return std::nullopt;
    QSet<QByteArray> names;
    if (!forEachNativeEntry(notesDirectory(), [&](const char *native) { names.insert(QByteArray(native)); }))
        return std::nullopt;
    return names;
}

int FileStorageService::renameKeepingTarget(const QByteArray &source, const QByteArray &target) const
{
    return ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
}

bool FileStorageService::moveFile(const QString &from, const QString &to)
{
    if (notesFolderMovedAway())
        return false;
    // A change of letter case only is left to QFile, which knows how to
    // give a file another case on a folder that ignores case.
    if (NoteText::lowercased(from) != NoteText::lowercased(to)) {
        const QByteArray source = QFile::encodeName(filePath(from));
        const QByteArray target = QFile::encodeName(filePath(to));
        const int moved = renameKeepingTarget(source, target);
        if (moved == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false; // taken, gone, or not allowed
        // A file system without the no-replace flag: as QFile does it.
    }
    return QFile::rename(filePath(from), filePath(to));
}

QList<QUuid> FileStorageService::loadOrder()
{
    const QList<NoteIndexEntry> entries = readIndex();
    if (!entries.isEmpty()) {
        QList<QUuid> order;
        order.reserve(entries.size());
        for (const NoteIndexEntry &entry : entries)
            order.append(entry.id);
        return order;
    }
    QFile legacy(m_legacyOrderFilePath);
    if (!legacy.open(QIODevice::ReadOnly))
        return {};
    return NoteIndexEntry::decodeLegacyOrder(legacy.readAll());
}

bool FileStorageService::writeIndex(const QList<Note> &notes, bool knownToDiffer)
{
    // The index is encoded a piece at a time, each piece compared with the
    // file or written out as it is made: a large index is never held whole,
    // nor read whole beside it.
    auto encodeInPieces = [&notes](const std::function<bool(const QByteArray &)> &take) {
        if (notes.isEmpty())
            return take(NoteIndexEntry::encode({}));
        constexpr qsizetype pieceSize = 64 * 1024;
        QByteArray piece;
        piece.reserve(pieceSize + 1024);
        piece += "[\n";
        for (qsizetype i = 0; i < notes.size(); ++i) {
            NoteIndexEntry::appendEncoded(piece, {notes.at(i).id, notes.at(i).filename}, i == 0);
            if (piece.size() >= pieceSize) {
                if (!take(piece))
                    return false;
                piece.resize(0);
            }
        }
        piece += "\n]\n";
        return take(piece);
    };
    // The names that tell this folder's notes when its drive comes back.
    m_someNoteFiles.clear();
    for (const Note &note : notes) {
        if (m_someNoteFiles.size() >= someNoteFilesCount)
            break;
        if (!note.filename.isEmpty())
            m_someNoteFiles.append(note.filename);
    }
    // The application folder may not exist yet on a fresh machine (nothing
    // else creates it when the notes live in Documents); without it the index
    // could never be written and identifiers and order would not survive a
    // restart. Where its drive went away, nothing is made or written at
    // the mount point left behind.
    if (!indexFolderInPlace())
        return false;
    QDir().mkpath(folderOf(m_indexFilePath));
    if (!knownToDiffer) {
        // An index that already holds exactly this is left alone.
        QFile current(m_indexFilePath);
        if (current.open(QIODevice::ReadOnly)) {
            QByteArray held;
            const bool same = encodeInPieces([&](const QByteArray &piece) {
                held.resize(piece.size());
                return current.read(held.data(), held.size()) == piece.size() && held == piece;
            });
            if (same && current.atEnd())
                return true;
        }
    }
    QSaveFile file(m_indexFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!encodeInPieces([&](const QByteArray &piece) { return file.write(piece) == piece.size(); })) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void FileStorageService::removeLegacyOrderFile()
{
    QFile::remove(m_legacyOrderFilePath);
}

void FileStorageService::removeStaleSaveFiles(const QList<QByteArray> &names)
{
    const QByteArray nativeFolder = QFile::encodeName(notesDirectory()) + '/';
    for (const QByteArray &name : names) {
        if (isTemporaryName(name, {".vellomar-save-", ".vellomar-case-probe-"}))
            removeIfFromEarlierRun(nativeFolder + name);
    }
}

void FileStorageService::removeStaleIndexFiles()
{
    // The index is written to "index.json." and six letters beside it, then
    // renamed over it (QSaveFile); a run ended between the two leaves that
    // file behind.
    const QString folder = folderOf(m_indexFilePath);
    const QByteArray prefix = QFile::encodeName(QFileInfo(m_indexFilePath).fileName()) + '.';
    const QByteArray nativeFolder = QFile::encodeName(folder) + '/';
    QList<QByteArray> stale;
    forEachNativeEntry(folder, [&](const char *native) {
        const QByteArray name(native);
        if (isTemporaryName(name, {prefix.constData()}))
            stale.append(name);
    });
    for (const QByteArray &name : std::as_const(stale))
        removeIfFromEarlierRun(nativeFolder + name);
}

std::optional<Note> FileStorageService::readNoteFile(const QString &path, const QHash<QString, QUuid> &ids,
                                                    const FolderCase &names)
{
    if (std::optional<FolderScanner::Record> record =
            FolderScanner::readNote(QFile::encodeName(path), QFileInfo(path).fileName(), ids, names))
        return std::move(record->note);
    return std::nullopt;
}

QString FileStorageService::makeDocumentsFolderURL()
{
    const QString documents = Paths::documentsFolder();
    if (documents.isEmpty())
        return {};
    return QDir::cleanPath(documents + QStringLiteral("/Vellomar"));
}

QString FileStorageService::pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

QString FileStorageService::stem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name;
    return name.left(dot);
}

bool FileStorageService::entryExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

FolderCase FileStorageService::folderCase() const
{
    return FolderCase::of(notesDirectory());
}

QString FileStorageService::filePath(const QString &filename) const
{
    return notesDirectory() + u'/' + filename;
}

QList<NoteIndexEntry> FileStorageService::readIndex() const
{
    QFile file(m_indexFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return NoteIndexEntry::decode(file.readAll());
}
