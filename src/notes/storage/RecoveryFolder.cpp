/*
 * Writes a note's bytes to a new file in a recovery folder, making the folder when it is missing.
 * write() uses the "Recovered" folder under the application's data folder and writeIn() any given
 * folder; both go through writeInFolder(). That function checks the folder, picks a free name with
 * ReadableNames::freeFileName() and hands the bytes to NoteFileWriter, trying again with a fresh
 * name whenever the writer reports a clash. The returned Outcome holds either the path written or
 * a readable error.
 */
#include "notes/storage/RecoveryFolder.h"

#include "notes/storage/FileStorageService.h"
#include "notes/storage/ReadableNames.h"
#include "notes/storage/NoteFileWriter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QString RecoveryFolder::path()
{
    return Paths::applicationFolder() + QStringLiteral("/Recovered");
}

RecoveryFolder::Outcome RecoveryFolder::write(const QString &filename, const QByteArray &bytes)
{
    return writeIn(path(), filename, bytes);
}

RecoveryFolder::Outcome RecoveryFolder::writeIn(const QString &folder, const QString &filename,
                                                const QByteArray &bytes)
{
    // writeInFolder() leaves the folder empty, and it is filled in here, so every outcome, written
    // or failed, tells where the write went or was meant to go.
    Outcome outcome = writeInFolder(folder, filename, bytes);
    outcome.folder = folder;
    return outcome;
}

RecoveryFolder::Outcome RecoveryFolder::writeInFolder(const QString &folder, const QString &filename,
                                                      const QByteArray &bytes)
{
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat st {};
    // stat() follows links, so a link to a folder counts as a folder. Only a missing entry
    // (ENOENT) leads to mkpath(); any other stat() failure, such as a denied permission, gives the
    // could-not-be-made error.
    if (::stat(encoded.constData(), &st) != 0) {
        if (errno != ENOENT || !QDir().mkpath(folder))
            return {QString(), QStringLiteral("The folder \u201C%1\u201D could not be made.").arg(folder), QString()};
    } else if (!S_ISDIR(st.st_mode)) {
        return {QString(), QStringLiteral("\u201C%1\u201D is not a folder.").arg(folder), QString()};
    }

    // Only the last part of `filename` is used, so a path never leads outside `folder`. A name
    // with no last part, such as "" or "notes/", becomes "Untitled.md".
    const QString wanted = QFileInfo(filename).fileName().isEmpty() ? QStringLiteral("Untitled.md")
                                                                     : QFileInfo(filename).fileName();
    QString error;
    // A name taken between the look and the write is tried again with the
    // next free one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = ReadableNames::freeFileName(wanted, folder);
        const QString target = folder + QLatin1Char('/') + name;
        const NoteFileWriter::Outcome outcome = NoteFileWriter::write(target, bytes, {});
        // Failed returns at once without trying again. Only Clash loops, and after 16 clashes in a
        // row the last clash message is returned.
        switch (outcome.kind) {
        case NoteFileWriter::Outcome::Kind::Written:
            return {target, QString(), QString()};
        case NoteFileWriter::Outcome::Kind::Failed:
            return {QString(), outcome.error, QString()};
        case NoteFileWriter::Outcome::Kind::Clash:
            error = QStringLiteral("No free file name was found in \u201C%1\u201D.").arg(folder);
            continue;
        }
    }
    return {QString(), error, QString()};
}
