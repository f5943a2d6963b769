#include "notes/storage/FolderCase.h"

#include "notes/storage/FolderCaseDecision.h"
#include "platform/Installed.h"
#include "text/NoteText.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

struct Remembered {
    quint64 device = 0;
    quint64 inode = 0;
    bool ignoresCase = false;
};

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Remembered> &remembered()
{
    static QHash<QString, Remembered> decisions;
    return decisions;
}

// The name with every ASCII letter in the other case; empty when it has none.
QByteArray otherCase(const QByteArray &name)
{
    QByteArray flipped = name;
    bool changed = false;
    for (char &c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? flipped : QByteArray();
}

// Looks `name` up in `folder` under the other letter case: true when that
// leads to the very same entry, false when to nothing or to another entry.
std::optional<bool> variantIsSame(const QByteArray &folder, const QByteArray &name)
{
    const QByteArray flipped = otherCase(name);
    if (flipped.isEmpty())
        return std::nullopt;
    struct stat original {}, variant {};
    if (::lstat((folder + '/' + name).constData(), &original) != 0)
        return std::nullopt;
    if (::lstat((folder + '/' + flipped).constData(), &variant) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    return original.st_dev == variant.st_dev && original.st_ino == variant.st_ino;
}

// The ext4/f2fs per-folder case folding attribute.
bool hasCaseFolding(const QByteArray &folder)
{
#ifdef FS_CASEFOLD_FL
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
    ::close(fd);
    return folded;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

// File systems that ignore letter case whatever their options.
bool caseIgnoringFileSystem(const QByteArray &folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:     // FAT (msdos, vfat)
    case 0x2011BAB0UL: // exFAT
    case 0x517BUL:     // SMB
    case 0xFE534D42UL: // SMB2
    case 0xFF534D42UL: // CIFS
        return true;
    default:
        return false;
    }
}

} // namespace

QString FolderCase::key(const QString &name) const
{
    return m_ignoresCase ? NoteText::lowercased(name) : name;
}

namespace {

// What entries of the folder tell: two whose names differ only in case
// settle it at once; otherwise a name is looked up under the other case.
// `names` must hold, with each name, every name that differs from it only in
// case, if the folder has one.
template<typename Name>
std::optional<bool> answerFromEntries(const QByteArray &folder, const QSet<Name> &names)
{
    for (const Name &name : names) {
        const QByteArray flipped = otherCase(QByteArray(name.data(), name.size()));
        if (flipped.isEmpty())
            continue;
        if (names.contains(Name(flipped)))
            return false;
        if (const std::optional<bool> answer = variantIsSame(folder, QByteArray(name.data(), name.size())))
            return *answer;
    }
    return std::nullopt;
}

// The decision for the folder, from names a listing just showed when there
// are any, else from its own listing, a probe file or the file system's kind.
bool probeFolder(const QString &folderPath, const std::function<QList<QByteArrayView>()> &listed)
{
    const QByteArray folder = QFile::encodeName(folderPath);
    if (hasCaseFolding(folder))
        return true;

    // An entry already there answers without writing anything: one of those
    // a listing just showed, else one of a listing made here.
    if (listed) {
        const QList<QByteArrayView> shown = listed();
        const QSet<QByteArrayView> names(shown.cbegin(), shown.cend());
        if (const std::optional<bool> answer = answerFromEntries(folder, names))
            return *answer;
    }
    if (DIR *dir = ::opendir(folder.constData())) {
        QSet<QByteArray> names;
        while (const dirent *d = ::readdir(dir)) {
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                names.insert(QByteArray(d->d_name));
        }
        ::closedir(dir);
        if (const std::optional<bool> answer = answerFromEntries(folder, names))
            return *answer;
    }

    // An empty folder (or one of names without letters): a hidden probe file
    // that lives for two system calls.
    QByteArray probe = folder + "/.vellomar-case-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        const QByteArray name = probe.mid(folder.size() + 1);
        const std::optional<bool> answer = variantIsSame(folder, name);
        ::unlink(probe.constData());
        if (answer)
            return *answer;
    }
    return caseIgnoringFileSystem(folder);
}

} // namespace

bool FolderCase::probeIgnoresCase(const QString &folder)
{
    return probeFolder(folder, {});
}

FolderCase FolderCase::of(const QString &folder)
{
    return of(folder, {});
}

FolderCase FolderCase::of(const QString &folder, const std::function<QList<QByteArrayView>()> &listed)
{
    static const FolderCaseDecision undecided;
    if (const std::optional<bool> decided = Installed<const FolderCaseDecision>::current(undecided).ignoresCase(folder))
        return FolderCase(*decided);
    struct stat st {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FolderCase(); // nothing to compare names in: exact
    {
        QMutexLocker locker(&lock());
        const auto it = remembered().constFind(folder);
        if (it != remembered().cend() && it->device == quint64(st.st_dev) && it->inode == quint64(st.st_ino))
            return FolderCase(it->ignoresCase);
    }
    const bool ignores = probeFolder(folder, listed);
    QMutexLocker locker(&lock());
    remembered().insert(folder, {quint64(st.st_dev), quint64(st.st_ino), ignores});
    return FolderCase(ignores);
}
