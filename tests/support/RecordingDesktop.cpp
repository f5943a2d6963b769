/*
 * Records each call in public lists before answering; openUrl and revealFiles call their callback
 * before returning, and moveToTrash returns trashAnswer when set, otherwise the Desktop base move.
 */
#include "support/RecordingDesktop.h"

RecordingDesktop::RecordingDesktop()
{
    Desktop::setCurrent(this);
}

void RecordingDesktop::openUrl(const QUrl &url, Opened opened)
{
    openedUrls.append(url);
    opened(openUrlAnswer);
}

void RecordingDesktop::revealFiles(const QStringList &paths, Opened opened)
{
    revealed.append(paths);
    opened(revealAnswer);
}

TrashResult RecordingDesktop::moveToTrash(const QString &path)
{
    trashed.append(path);
    if (trashAnswer)
        return *trashAnswer;
    return Desktop::moveFileToTrash(path);
}

void RecordingDesktop::startDownloadingPlaceholder(const QString &path)
{
    placeholderDownloads.append(path);
}
