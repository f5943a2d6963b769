#include "support/OpenerScript.h"

#include <QFile>

namespace {
const QString scriptName = QStringLiteral("opener");
const QString logName = QStringLiteral("runs");
} // namespace

OpenerScript::OpenerScript(int exitCode)
{
    // One line per run, each argument followed by a tab (an address handed
    // to the opener is percent-encoded, so it holds no tab or line break),
    // written at once so that runs side by side do not mix their lines.
    const QByteArray log = QFile::encodeName(m_folder.filePath(logName));
    const QByteArray script = "#!/bin/sh\n"
                              "line=''\n"
                              "for a in \"$@\"; do line=\"$line$a$(printf '\\t')\"; done\n"
                              "printf '%s\\n' \"$line\" >> '" + log + "'\n"
                              "exit " + QByteArray::number(exitCode) + "\n";
    QFile file(program());
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        qFatal("Cannot write the opener script %s", qPrintable(program()));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString OpenerScript::program() const
{
    return m_folder.filePath(scriptName);
}

QList<QStringList> OpenerScript::runs() const
{
    QFile log(m_folder.filePath(logName));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> result;
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QStringList arguments = QString::fromUtf8(line).split(u'\t');
        arguments.removeLast(); // after the last tab
        result.append(arguments);
    }
    return result;
}
