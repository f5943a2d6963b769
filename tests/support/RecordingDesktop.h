#pragma once

#include "platform/Desktop.h"

#include <QList>

#include <optional>

// Desktop for tests: records every call. Trash moves really happen (into the
// test's own $XDG_DATA_HOME Trash) unless trashAnswer is set, which is then
// returned without touching the file. Installs itself while it lives.
class RecordingDesktop : public Desktop
{
public:
    RecordingDesktop();

    // Both answer at once with openUrlAnswer or revealAnswer.
    void openUrl(const QUrl &url, Opened opened) override;
    void revealFiles(const QStringList &paths, Opened opened) override;
    TrashResult moveToTrash(const QString &path) override;
    void startDownloadingPlaceholder(const QString &path) override;

    QList<QUrl> openedUrls;
    QList<QStringList> revealed;
    QStringList trashed;
    QStringList placeholderDownloads;
    std::optional<TrashResult> trashAnswer;
    bool openUrlAnswer = true;
    bool revealAnswer = true;
};
