/*
 * A Desktop for tests that records each request in public lists and returns preset answers;
 * constructing one makes it the current Desktop.
 */
#include "platform/RecordingDesktop.h"

RecordingDesktop::RecordingDesktop()
{
    Desktop::setCurrent(this);
}

bool RecordingDesktop::openUrl(const QUrl &url)
{
    openedUrls.append(url);
    return openUrlAnswer;
}

bool RecordingDesktop::revealFiles(const QStringList &paths)
{
    revealed.append(paths);
    return revealAnswer;
}

TrashResult RecordingDesktop::moveToTrash(const QString &path)
{
    trashed.append(path);
    if (trashAnswer)
        return *trashAnswer;
    // With no preset answer, the file really goes to the trash.
    return Desktop::moveFileToTrash(path);
}

void RecordingDesktop::startDownloadingPlaceholder(const QString &path)
{
    placeholderDownloads.append(path);
}
