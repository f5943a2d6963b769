#include "platform/Settings.h"

#include <QCoreApplication>

#include <cmath>

Settings &Settings::shared()
{
    // Deliberately never destroyed: views and models may still read settings
    // while static objects are torn down.
    static Settings *instance = new Settings;
    return *instance;
}

Settings::Settings()
    : m_store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vellomar"), QStringLiteral("Vellomar"))
{
}

bool Settings::contains(const QString &key) const
{
    return m_store.contains(key);
}

std::optional<QString> Settings::optionalString(const QString &key) const
{
    const QVariant v = m_store.value(key);
    if (!v.isValid())
        return std::nullopt;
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
    const QVariant v = m_store.value(key);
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
    return value >= setting.minimum && value <= setting.maximum ? value : setting.fallback;
}

std::optional<bool> Settings::optionalBoolean(const QString &key) const
{
    const QVariant v = m_store.value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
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
    const QVariant old = m_store.value(key);
    if (old.isValid() && old.metaType() == value.metaType() && old == value)
        return;
    m_store.setValue(key, value);
    emit changed(key);
}

void Settings::setString(const QString &key, const QString &value) { write(key, value); }
void Settings::setReal(const QString &key, double value) { write(key, value); }
void Settings::setBoolean(const QString &key, bool value) { write(key, value); }

void Settings::remove(const QString &key)
{
    if (!m_store.contains(key))
        return;
    m_store.remove(key);
    emit changed(key);
}

void Settings::sync()
{
    m_store.sync();
}

QMetaObject::Connection Settings::observe(const QString &key, QObject *context, std::function<void()> fn)
{
    return connect(this, &Settings::changed, context, [key, fn = std::move(fn)](const QString &changedKey) {
        if (changedKey == key)
            fn();
    });
}
