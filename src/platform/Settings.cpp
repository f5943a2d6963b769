/*
 * Holds the process-wide settings. Typed reads go through value(), which prefers values held in
 * memory over the QSettings file. Every change goes through write() or remove(), which ask
 * folderInPlace() before they touch the file. While the file's folder is on another mount than
 * when it was read, changes collect in m_held. The first write, removal or sync after the folder
 * is back flushes them with writeHeld() and then applies its own change. Each change that takes
 * effect emits changed(key), and observe() filters that signal by key.
 */
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

Settings &Settings::shared()
{
    // Deliberately never destroyed: views and models may still read settings
    // while static objects are torn down.
    static Settings *instance = new Settings;
    return *instance;
}

// m_store is declared before m_folder and m_fileExisted, so both initializers can already use its
// file name.
Settings::Settings()
    : m_store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vellomar"), QStringLiteral("Vellomar"))
    , m_folder(FolderPlace::of(QFileInfo(m_store.fileName()).absolutePath()))
    , m_fileExisted(QFileInfo::exists(m_store.fileName()))
{
}

bool Settings::folderInPlace()
{
    if (m_folder.onSameMount()) {
        // Noting the file once it shows here lets a later return of the drive be judged by the
        // file itself.
        m_fileExisted = m_fileExisted || QFileInfo::exists(m_store.fileName());
        return true;
    }
    // Another mount or device at the path: the mount point left behind, or
    // the drive back under another number. Only a drive that holds the
    // file again (or the folders that were there) is taken as back.
    const bool back = m_fileExisted ? QFileInfo::exists(m_store.fileName()) : m_folder.reachesAsDeep();
    if (!back)
        return false;
    // Records the place anew, so later calls compare against the device number the drive came back
    // under.
    m_folder = FolderPlace::of(m_folder.folder());
    return true;
}

void Settings::writeHeld()
{
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        // An empty optional stands for a removal made while the drive was away. Keys are distinct,
        // so the hash's order does not matter.
        if (it.value())
            m_store.setValue(it.key(), *it.value());
        else
            m_store.remove(it.key());
    }
    m_held.clear();
}

QVariant Settings::value(const QString &key) const
{
    const auto held = m_held.constFind(key);
    // A held removal reads as an invalid QVariant, so contains() reports the key as absent before
    // the file knows of it.
    if (held != m_held.cend())
        return held.value().value_or(QVariant());
    return m_store.value(key);
}

bool Settings::contains(const QString &key) const
{
    return value(key).isValid();
}

std::optional<QString> Settings::optionalString(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    // Any other type, such as a stored int 5, gives none, and string() then returns its fallback.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return std::nullopt;
}

QString Settings::string(const QString &key, const QString &fallback) const
{
    return optionalString(key).value_or(fallback);
}

double Settings::real(const QString &key, double fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    double value = fallback;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        value = v.toDouble();
        break;
    case QMetaType::QString: {
        // The file keeps numbers as text; "nan" and "inf" read as numbers.
        bool ok = false;
        // "17.5 " reads as 17.5 and "abc" fails and keeps the fallback. "nan" parses but is then
        // rejected by the isfinite check.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            value = d;
        break;
    }
    default:
        break;
    }
    return std::isfinite(value) ? value : fallback;
}

double Settings::real(const RealSetting &setting) const
{
    const double value = real(setting.key, setting.fallback);
    // Both ends count as inside. A fontSize of 30 reads as 17, while 11 and 28 are kept.
    return value >= setting.minimum && value <= setting.maximum ? value : setting.fallback;
}

std::optional<bool> Settings::optionalBoolean(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Only the exact lowercase words count, so "True" or "1" read as none.
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

bool Settings::boolean(const QString &key, bool fallback) const
{
    return optionalBoolean(key).value_or(fallback);
}

void Settings::write(const QString &key, const QVariant &value)
{
    const QVariant old = this->value(key);
    // The string "17" and the double 17 differ in type and so count as a change. An equal value of
    // the same type emits nothing.
    if (old.isValid() && old.metaType() == value.metaType() && old == value)
        return;
    if (folderInPlace()) {
        // Held values go first, so a held older value for this same key cannot overwrite the new
        // one.
        writeHeld();
        m_store.setValue(key, value);
    } else {
        // Replaces any value held earlier for the key. value() reads it from here until the drive
        // is back.
        m_held.insert(key, value);
    }
    // Emitted in both branches, because readers already see the held value.
    emit changed(key);
}

void Settings::setString(const QString &key, const QString &value) { write(key, value); }
void Settings::setReal(const QString &key, double value) { write(key, value); }
void Settings::setBoolean(const QString &key, bool value) { write(key, value); }

void Settings::remove(const QString &key)
{
    // Removing a key that is absent, or already held as removed, changes nothing and emits
    // nothing.
    if (!contains(key))
        return;
    if (folderInPlace()) {
        writeHeld();
        m_store.remove(key);
    } else {
        m_held.insert(key, std::nullopt);
    }
    emit changed(key);
}

void Settings::sync()
{
    if (!folderInPlace())
        return; // held until the drive is back
    writeHeld();
    // Only reached with the folder in place; while the drive is away, everything stays in m_held.
    m_store.sync();
}

QMetaObject::Connection Settings::observe(const QString &key, QObject *context, std::function<void()> fn)
{
    return connect(this, &Settings::changed, context, [key, fn = std::move(fn)](const QString &changedKey) {
        // Every observer's lambda runs on each change of any key, and only the matching key calls
        // fn.
        if (changedKey == key)
            fn();
    });
}
