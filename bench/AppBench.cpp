// Start-up of the application to its first painted main window, with an
// empty notes folder and with 10,000 notes, against a raw read of those
// files measured in the same run. Each start-up is a fresh process (its own
// home folder), so nothing is shared between runs but the disk cache.

#include "BenchRegistry.h"
#include "BenchTools.h"

#include "app/shell/ContentView.h"
#include "app/shell/VellomarApp.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

// Reports the first paint of the watched widget on stdout and ends the
// process's event loop.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTextStream(stdout) << "painted" << Qt::endl;
            QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

// One start-up in a child process; returns the wall time from starting the
// process to its first painted main window, or a negative value.
double startOnce(const QString &home, const QString &folder)
{
    QProcess child;
    child.setProcessEnvironment(BenchTools::isolatedEnvironment(home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("appstartup_child"), folder});
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        child.waitForReadyRead(50);
        if (child.readAll().contains("painted")) {
            const double ms = clock.nsecsElapsed() / 1e6;
            child.waitForFinished(30000);
            return ms;
        }
        if (clock.elapsed() > 120000) {
            child.kill();
            break;
        }
    }
    child.waitForFinished(1000);
    return -1;
}

} // namespace

VELLOMAR_BENCH(appstartup_child, "(internal) one start-up of the application on <folder>")
{
    if (args.isEmpty())
        return 2;
    Settings::shared().setString(SettingsKeys::notesFolderPath, args.first());
    VellomarApp app;
    QMainWindow *window = app.mainWindow();
    FirstPaint watcher;
    window->centralWidget()->installEventFilter(&watcher);
    window->show();
    return QApplication::exec();
}

VELLOMAR_BENCH(appstartup, "start-up to the first painted window: 10,000 notes vs an empty folder vs a raw read; the same notes to rename [count]")
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    const int runs = 5;
    QTextStream out(stdout);
    QTemporaryDir base;
    if (!base.isValid()) {
        out << "cannot make a temporary folder\n";
        return 1;
    }
    const QString emptyFolder = base.filePath(QStringLiteral("empty"));
    const QString fullFolder = base.filePath(QStringLiteral("full"));
    const QString emptyHome = base.filePath(QStringLiteral("home-empty"));
    const QString fullHome = base.filePath(QStringLiteral("home-full"));
    for (const QString &folder : {emptyFolder, fullFolder, emptyHome, fullHome})
        QDir().mkpath(folder);
    BenchTools::makeNotesFolder(fullFolder, count, 42);

    // A first start-up of each, as after the first launch: the index is
    // written and the one-time work is done. Not counted.
    if (startOnce(emptyHome, emptyFolder) < 0 || startOnce(fullHome, fullFolder) < 0) {
        out << "the application did not paint its window\n";
        return 1;
    }
    // An empty folder gets its first note on start; start from nothing again.
    const qint64 rawChars = BenchTools::rawReadFolder(fullFolder);

    QVector<double> emptyTimes, fullTimes, rawTimes;
    for (int i = 0; i < runs; ++i) {
        for (const QString &name : QDir(emptyFolder).entryList(QDir::Files))
            QFile::remove(QDir(emptyFolder).filePath(name));
        emptyTimes << startOnce(emptyHome, emptyFolder);
        fullTimes << startOnce(fullHome, fullFolder);
        QElapsedTimer t;
        t.start();
        if (BenchTools::rawReadFolder(fullFolder) < rawChars) {
            out << "the notes changed during the run\n";
            return 1;
        }
        rawTimes << t.nsecsElapsed() / 1e6;
    }
    for (double ms : emptyTimes + fullTimes) {
        if (ms < 0) {
            out << "a start-up failed\n";
            return 1;
        }
    }
    const double empty = BenchTools::median(emptyTimes);
    const double full = BenchTools::median(fullTimes);
    const double raw = BenchTools::median(rawTimes);
    const double difference = full - empty;
    out << "notes: " << count << ", median of " << runs << " runs each\n";
    out << "start-up, empty folder:   " << QString::number(empty, 'f', 1) << " ms\n";
    out << "start-up, " << count << " notes: " << QString::number(full, 'f', 1) << " ms\n";
    out << "difference:               " << QString::number(difference, 'f', 1) << " ms\n";
    out << "raw read of the notes:    " << QString::number(raw, 'f', 1) << " ms\n";
    out << "difference / raw read:    " << QString::number(raw > 0 ? difference / raw : 0, 'f', 2)
        << " (target <= 1.5)\n";

    // The first launch on the same notes under names that are not their
    // first lines: the window paints before the files are renamed (the
    // application quits at its first paint, so the renaming stops there
    // and the files it had renamed by then are counted).
    QVector<double> adoptTimes;
    qsizetype mostRenamed = 0;
    for (int i = 0; i < runs; ++i) {
        const QString folder = base.filePath(QStringLiteral("adopt-%1").arg(i));
        const QString home = base.filePath(QStringLiteral("home-adopt-%1").arg(i));
        QDir().mkpath(folder);
        QDir().mkpath(home);
        const QStringList names = BenchTools::makeNotesFolder(folder, count, 42);
        for (int k = 0; k < names.size(); ++k)
            QFile::rename(folder + '/' + names.at(k), folder + QStringLiteral("/note-%1.md").arg(k));
        adoptTimes << startOnce(home, folder);
        qsizetype renamed = 0;
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files))
            if (!name.startsWith(QLatin1String("note-")))
                ++renamed;
        mostRenamed = std::max(mostRenamed, renamed);
        QDir(folder).removeRecursively();
    }
    if (*std::min_element(adoptTimes.begin(), adoptTimes.end()) < 0) {
        out << "a start-up failed\n";
        return 1;
    }
    const double adopt = BenchTools::median(adoptTimes);
    out << "start-up, " << count << " notes to rename: " << QString::number(adopt, 'f', 1) << " ms ("
        << QString::number(full > 0 ? adopt / full : 0, 'f', 2) << "x the named start-up); files renamed by the first paint: at most "
        << mostRenamed << "\n";
    return 0;
}
