#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct TrashResult {
    enum class Status { Trashed, NoTrash, Failed };
    Status status = Status::Trashed;
    QString error; // a user-readable description when not trashed
};

// What the application asks of the desktop session. This base class is the
// plain Qt implementation (usable without widgets); SystemDesktop adds the
// file manager's D-Bus interface, RecordingDesktop records calls for tests.
class Desktop
{
public:
    virtual ~Desktop();

    // Both return false when nothing on the desktop could open the target.
    virtual bool openUrl(const QUrl &url);
    // Shows the files selected in the file manager; this base opens the
    // folder holding the first one.
    virtual bool revealFiles(const QStringList &paths);
    virtual TrashResult moveToTrash(const QString &path);
    // Starts downloading a cloud placeholder. No such placeholders exist
    // here, so it does nothing.
    virtual void startDownloadingPlaceholder(const QString &path);

    // The installed implementation (not owned); a plain Desktop without one.
    static Desktop &current();
    static void setCurrent(Desktop *desktop);

    // The freedesktop Trash move shared by every implementation.
    static TrashResult moveFileToTrash(const QString &path);
};
