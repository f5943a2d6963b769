// The notes library at 10,000 and at 100,000 small notes, each size in a
// process of its own: creating the model (load), a reconciliation with
// nothing changed, a search keystroke in the sidebar's filter (on the pool
// and on one thread), a first sort by title and the peak memory, with the growth from the small library to the large one (linear
// growth is 10x). Memory is compared with the notes' bytes on disk.

#include "BenchRegistry.h"
#include "BenchTools.h"

#include "app/sidebar/SidebarFilter.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

namespace {

long currentRssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// `count` notes of 200 to 600 bytes; returns the bytes written.
qint64 makeSmallNotes(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator rng(11);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = BenchTools::markdownText(200 + int(rng.bounded(400)), unsigned(i + 1)).toUtf8();
        QFile f(folder + QStringLiteral("/note %1.md").arg(i));
        if (f.open(QIODevice::WriteOnly))
            bytes += f.write(text);
    }
    return bytes;
}

struct Figures {
    double load = 0, reconcile = 0, search = 0, raw = 0;
    // The search keystroke with the pool held to one thread, and the first
    // sort by title (every note's sort key made).
    double searchOneThread = 0, titleSort = 0;
    long memoryKiB = 0, fixedKiB = 0, modelKiB = 0;
    bool ok = false;
};

Figures runChild(const QString &base)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("scale_child"), base});
    child.waitForFinished(-1);
    Figures f;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 9)
        return f;
    f.load = fields[0].toDouble();
    f.reconcile = fields[1].toDouble();
    f.search = fields[2].toDouble();
    f.raw = fields[3].toDouble();
    f.memoryKiB = fields[4].toLong();
    f.fixedKiB = fields[5].toLong();
    f.modelKiB = fields[6].toLong();
    f.searchOneThread = fields[7].toDouble();
    f.titleSort = fields[8].toDouble();
    f.ok = true;
    return f;
}

} // namespace

VELLOMAR_BENCH(scale_child, "(internal) the figures of one library size on <base>")
{
    if (args.isEmpty())
        return 2;
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    FileStorageService service(args.first());
    const long fixed = currentRssKiB();

    QElapsedTimer t;
    t.start();
    auto model = std::make_unique<NotesManager>(service);
    const double load = t.nsecsElapsed() / 1e6;

    QVector<double> passes;
    for (int i = 0; i < 5; ++i) {
        t.start();
        model->reconcileWithDisk();
        passes << t.nsecsElapsed() / 1e6;
    }

    const long modelPeak = BenchTools::peakRssKiB();
    SidebarFilter filter;
    const QStringList typed = {"g", "ga", "gar", "gard", "garde", "garden", "zq", "naïve", "coffee m"};
    filter.visiblePositions(model->notes(), typed.first(), QStringLiteral("manual")); // the first search analyses
    QVector<double> keys;
    for (const QString &q : typed) {
        t.start();
        filter.visiblePositions(model->notes(), q, QStringLiteral("manual")); // what the sidebar keeps
        keys << t.nsecsElapsed() / 1e6;
    }
    const long peak = BenchTools::peakRssKiB();

    SidebarFilter fresh;
    t.start();
    fresh.visiblePositions(model->notes(), QString(), QStringLiteral("title"));
    const double titleSort = t.nsecsElapsed() / 1e6;

    // The same keys with the pool held to one thread: what the split over
    // threads buys.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QVector<double> keysOne;
    for (const QString &q : typed) {
        t.start();
        filter.visiblePositions(model->notes(), q, QStringLiteral("manual"));
        keysOne << t.nsecsElapsed() / 1e6;
    }
    pool->setMaxThreadCount(threads);
    model.reset();

    t.start();
    BenchTools::rawReadFolder(service.notesDirectory());
    const double raw = t.nsecsElapsed() / 1e6;
    QTextStream(stdout) << load << ' ' << BenchTools::median(passes) << ' ' << BenchTools::median(keys) << ' '
                        << raw << ' ' << (peak - fixed) << ' ' << fixed << ' ' << (modelPeak - fixed) << ' '
                        << BenchTools::median(keysOne) << ' ' << titleSort << '\n';
    return 0;
}

VELLOMAR_BENCH(scale, "10,000 vs 100,000 small notes: load, unchanged reconciliation, search keystroke, memory [small] [large]")
{
    const int small = args.size() > 0 ? args.at(0).toInt() : 10000;
    const int large = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTextStream out(stdout);
    QTemporaryDir smallBase, largeBase;
    const qint64 smallBytes = makeSmallNotes(smallBase.path() + QStringLiteral("/Notes"), small);
    const qint64 largeBytes = makeSmallNotes(largeBase.path() + QStringLiteral("/Notes"), large);
    // Libraries are not being written while the app starts: files changed in
    // the last two seconds would be read again by every pass.
    QThread::msleep(2100);
    // Each size twice, the first run to index the notes and warm the cache.
    runChild(smallBase.path());
    runChild(largeBase.path());
    const Figures a = runChild(smallBase.path());
    const Figures b = runChild(largeBase.path());
    if (!a.ok || !b.ok) {
        out << "a run failed\n";
        return 1;
    }
    auto row = [&](const char *what, double x, double y, const char *unit) {
        out << what << QString::number(x, 'f', 1) << ' ' << unit << " | " << QString::number(y, 'f', 1) << ' '
            << unit << " | growth " << QString::number(x > 0 ? y / x : 0, 'f', 1) << "x\n";
    };
    out << "notes:                   " << small << " | " << large << " (linear growth: "
        << QString::number(double(large) / small, 'f', 1) << "x)\n";
    out << "notes' bytes:            " << smallBytes / 1024 << " KiB | " << largeBytes / 1024 << " KiB\n";
    row("load (model creation):   ", a.load, b.load, "ms");
    row("raw read of the files:   ", a.raw, b.raw, "ms");
    row("unchanged reconciliation:", a.reconcile, b.reconcile, "ms");
    row("search keystroke:        ", a.search, b.search, "ms");
    row("  the same on one thread:", a.searchOneThread, b.searchOneThread, "ms");
    row("first sort by title:     ", a.titleSort, b.titleSort, "ms");
    row("peak memory, model only: ", a.modelKiB / 1024.0, b.modelKiB / 1024.0, "MiB");
    row("peak memory, and search: ", a.memoryKiB / 1024.0, b.memoryKiB / 1024.0, "MiB");
    const double modelPerByte = double(b.modelKiB - a.modelKiB) * 1024 / double(largeBytes - smallBytes);
    out << "model memory per note byte (from the difference of the two): " << QString::number(modelPerByte, 'f', 2)
        << " (the model alone, without the search)\n";
    // Up to 2.5 bytes held per byte of notes: the scan keeps plain records
    // (a name of its own per file), simpler than packed ones and ~6 MB more
    // at 100,000 notes.
    const double perByte = double(b.memoryKiB - a.memoryKiB) * 1024 / double(largeBytes - smallBytes);
    out << "memory per note byte (from the difference of the two): " << QString::number(perByte, 'f', 2)
        << " (target <= 2.50) " << (perByte <= 2.5 ? "met" : "NOT met") << "; fixed part at start "
        << a.fixedKiB / 1024 << " MiB\n";
    return 0;
}
