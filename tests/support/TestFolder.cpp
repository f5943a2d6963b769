/*
 * Wraps a QTemporaryDir that lives as long as the object; every name is relative to it, and write
 * and read move raw bytes with no text conversion.
 */
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

TestFolder::TestFolder()
{
    QVERIFY2(m_dir.isValid(), "temporary folder");
}

QString TestFolder::path() const { return m_dir.path(); }

QString TestFolder::filePath(const QString &name) const { return m_dir.filePath(name); }

void TestFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = filePath(name);
    // Creating the parent first lets a name with sub-folders be written in one call.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(p));
    f.write(bytes);
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile f(filePath(name));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TestFolder::exists(const QString &name) const { return QFileInfo::exists(filePath(name)); }

QStringList TestFolder::entries() const
{
    return QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
