#pragma once

// Shared set-up of the notes-model tests: a storage service on a temporary
// folder of its own, and small helpers to write and read note files there.

#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

struct NotesFixture {
    QTemporaryDir base;
    std::unique_ptr<FileStorageService> storage;

    // adopted: whether the one-time readable-name adoption counts as done.
    explicit NotesFixture(bool adopted = true)
    {
        if (adopted)
            Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
        else
            Settings::shared().remove(SettingsKeys::didAdoptReadableNames);
        storage = std::make_unique<FileStorageService>(base.path());
    }

    QString folder() const { return storage->notesDirectory(); }
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QString indexPath() const { return storage->indexFilePath(); }

    // Writes a note file; a given age sets its modification time that many
    // seconds in the past.
    void write(const QString &name, const QByteArray &bytes, int ageSeconds = -1) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.flush();
        if (ageSeconds >= 0)
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                  QFileDevice::FileModificationTime));
    }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }
    QStringList files() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The file names of the index, in order; none when there is no index.
    QStringList indexFiles() const
    {
        QFile f(indexPath());
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no index>")};
        QStringList names;
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
            names.append(v.toObject().value(QStringLiteral("file")).toString());
        return names;
    }
};

inline QStringList fileNames(const QList<Note> &notes)
{
    QStringList names;
    for (const Note &n : notes)
        names.append(n.filename);
    return names;
}

inline const Note *noteNamed(const NotesManager &m, const QString &filename)
{
    for (const Note &n : m.notes())
        if (n.filename == filename)
            return &n;
    return nullptr;
}

// Lets the event loop run until the model's renaming to readable names is
// done (it runs in steps once the model exists).
inline bool finishAdoption(const NotesManager &m)
{
    return QTest::qWaitFor([&] { return !m.isAdoptingNames(); }, 20000);
}

// One of the model's waits, by name: "save", "saveLongestWait", "rename"
// or "reconcile".
inline QTimer *modelWait(const NotesManager &m, const char *name)
{
    auto *timer = m.findChild<QTimer *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!timer)
        qFatal("the model has no wait named %s", name);
    return timer;
}

// Whether the model's waits for a save and for a folder pass are over (the
// rename's wait is left running: what it does is a change of its own).
inline bool noSaveOrPassIsWaiting(const NotesManager &m)
{
    for (const char *name : {"save", "saveLongestWait", "reconcile"})
        if (modelWait(m, name)->isActive())
            return false;
    return true;
}

// Lets the event loop run until the saves and folder passes the model had
// ahead are done: the folder events already raised are taken in, its waits
// for a save and for a pass are over and no scan is under way. A test checks
// that something did not happen after this, never after a fixed wait that a
// busy machine may outlast.
inline bool settle(const NotesManager &m)
{
    QCoreApplication::processEvents(); // the folder events already raised
    return QTest::qWaitFor([&] { return noSaveOrPassIsWaiting(m) && !m.isScanning(); }, 20000);
}

// A moment a minute before midnight, for the clock that dates conflict
// copies: the name a test expects cannot change while it runs.
inline QDateTime conflictMoment()
{
    return QDateTime(QDate(2025, 12, 31), QTime(23, 59));
}
inline const QString conflictDate = QStringLiteral("2025-12-31");
