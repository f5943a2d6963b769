#include "notes/sync/FolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// Entries added, removed or renamed, files written in place (modify and the
// final close), metadata changes, and the watched folder itself going away.
constexpr uint32_t kEventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

FolderWatcher::FolderWatcher(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kEventMask);
    if (m_watch < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

bool FolderWatcher::isWatching() const
{
    return m_fd >= 0 && m_watch >= 0;
}

void FolderWatcher::stop()
{
    if (m_notifier) {
        // May run inside the notifier's own signal: let the event loop
        // delete it.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd); // also removes the watch
        m_fd = -1;
    }
    m_watch = -1;
}

void FolderWatcher::readEvents()
{
    // Drain the descriptor completely so one burst gives one signal.
    alignas(struct inotify_event) char buffer[16 * 1024];
    bool sawEvent = false;
    bool watchEnded = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(p);
            sawEvent = true;
            // IN_IGNORED follows removal of the folder, an unmount, or the
            // watch being dropped: no further events will come.
            if (event->mask & (IN_IGNORED | IN_UNMOUNT))
                watchEnded = true;
            p += sizeof(struct inotify_event) + event->len;
        }
    }
    if (watchEnded)
        stop();
    if (sawEvent)
        emit changed();
}
