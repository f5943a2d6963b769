#pragma once

#include "platform/FolderPlace.h"
#include "platform/SettingsKeys.h"

#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The user defaults: one QSettings store for the whole process
// ($XDG_CONFIG_HOME/Vellomar/Vellomar.conf). Reads are typed and take the
// caller's default when the key is absent or holds a value of another type
// (the INI backend gives text back, so "true"/"false" and numeric text are
// accepted). Every write that changes a value emits changed(key), so a view
// bound to a key follows writes made anywhere in the process.
//
// The file is never written through a mount point whose drive went away
// (a home folder on a drive that was unplugged): what would be written
// there would hide under the drive once it is back, and the file there
// would stand for the user's settings at the next start. Values set
// meanwhile are held in memory, read back from there, and written once the
// drive is back (the settings file shows at its path again).
class Settings : public QObject
{
    Q_OBJECT
public:
    static Settings &shared();

    bool contains(const QString &key) const;

    QString string(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optionalString(const QString &key) const;
    // The stored number, or `fallback` when the key is absent or holds no
    // number, NaN or an infinity.
    double real(const QString &key, double fallback) const;
    // The same read for one of the app's real settings: a stored number
    // outside the setting's range also reads as the setting's fallback.
    double real(const RealSetting &setting) const;
    bool boolean(const QString &key, bool fallback) const;
    std::optional<bool> optionalBoolean(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setReal(const QString &key, double value);
    void setBoolean(const QString &key, bool value);
    void remove(const QString &key);
    void sync();

    // Calls fn (in context's thread, while context lives) after every change
    // of the key.
    QMetaObject::Connection observe(const QString &key, QObject *context, std::function<void()> fn);

signals:
    void changed(const QString &key);

private:
    Settings();
    QVariant value(const QString &key) const;
    void write(const QString &key, const QVariant &value);
    // Whether the file's folder is where it was when the file was read
    // (or its drive is back, holding the file); true remembers it there.
    bool folderInPlace();
    // Writes the values held while the drive was away into the store.
    void writeHeld();

    QSettings m_store;
    FolderPlace m_folder;
    bool m_fileExisted = false;
    // Values set while the folder's drive was away; none: removed.
    QHash<QString, std::optional<QVariant>> m_held;
};
