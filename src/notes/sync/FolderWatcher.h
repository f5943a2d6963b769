#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Watches one folder with inotify and emits changed() whenever something
// happens to its entries or to the files in it: creation, removal, renames
// in and out (atomic replace-by-rename included), in-place writes and
// attribute changes, and the folder itself being removed, moved or
// unmounted. Events are delivered on the thread that owns the watcher (the
// main thread); one changed() is emitted per batch read from the descriptor,
// the caller coalesces further.
class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    // Starts watching path at once; isWatching() tells whether that worked
    // (a folder that cannot be opened gives a watcher that never fires).
    explicit FolderWatcher(const QString &path, QObject *parent = nullptr);
    ~FolderWatcher() override;

    QString path() const { return m_path; }
    // False when the folder could not be watched or the watch has ended
    // because the folder was removed or its file system unmounted.
    bool isWatching() const;

signals:
    void changed();

private:
    void readEvents();
    void stop();

    QString m_path;
    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
};
