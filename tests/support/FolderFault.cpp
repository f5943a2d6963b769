/*
 * Puts a folder into one of three failing states and puts it back. Removal and replacement move
 * the folder to a ".away" sibling; read-only drops the owner's write bit and, for root, the
 * capabilities that would let writes through anyway. undo() also runs from the destructor, and for
 * the two moving kinds it moves the folder back only while the ".away" copy exists.
 */
#include "FolderFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Sets or clears the calling thread's right to ignore file permissions.
bool setPermissionOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Only the first capability word is touched, since both bits are below 32. Turning them on
    // raises only what the permitted set allows.
    const __u32 bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (on)
        data[0].effective |= bits & data[0].permitted;
    else
        data[0].effective &= ~bits;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

FolderFault::FolderFault(const QString &folder, Kind kind)
    : m_folder(folder), m_away(folder + QStringLiteral(".away")), m_kind(kind)
{
    switch (kind) {
    case Kind::Removed:
        m_applied = QDir().rename(m_folder, m_away);
        break;
    case Kind::ReadOnly:
        m_applied = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // Root ignores permission bits, so the fault counts as applied only once the override is
        // dropped; m_droppedOverride tells undo() to raise it again.
        if (m_applied && ::geteuid() == 0)
            m_applied = m_droppedOverride = setPermissionOverride(false);
        break;
    case Kind::ReplacedByFile: {
        m_applied = QDir().rename(m_folder, m_away);
        QFile file(m_folder);
        // Applied only if the folder moved and a non-empty file now sits at its path.
        m_applied = m_applied && file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
        break;
    }
    }
}

FolderFault::~FolderFault()
{
    undo();
}

void FolderFault::undo()
{
    switch (m_kind) {
    case Kind::Removed:
        if (QFileInfo::exists(m_away))
            QDir().rename(m_away, m_folder);
        break;
    case Kind::ReadOnly:
        if (m_droppedOverride)
            setPermissionOverride(true);
        m_droppedOverride = false;
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        break;
    case Kind::ReplacedByFile:
        if (QFileInfo::exists(m_away)) {
            QFile::remove(m_folder);
            QDir().rename(m_away, m_folder);
        }
        break;
    }
    m_applied = false;
}

QString FolderFault::name(Kind kind)
{
    switch (kind) {
    case Kind::Removed: return QStringLiteral("removed");
    case Kind::ReadOnly: return QStringLiteral("read-only");
    case Kind::ReplacedByFile: return QStringLiteral("replaced by a file");
    }
    return {};
}
