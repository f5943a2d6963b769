// The notes model on a large folder, each figure measured side by side with a
// plain read of the same files (open, read, UTF-8 decode):
//   model_reconcile  reconcileWithDisk() when nothing changed   (target <= 0.2)
//   model_after_save the longest main-thread block in the 2 s after a save
//   model_adopt      first launch that renames every file vs a launch of the
//                    same notes already named: the model's creation (target
//                    <= 2.0), the time until the renaming is done with the
//                    event loop running, and its longest turn of the loop
//   model_create     creating the model: load, saved order, index (target <= 3.0)
//   model_update     updateContent() with every note listed: median µs

#include "BenchRegistry.h"
#include "BenchTools.h"

#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

struct Folder {
    QTemporaryDir base;
    std::unique_ptr<FileStorageService> service;
    qint64 rawChars = 0;
    int count = 0;
};

// The 10,000-note folder of the storage benchmark, indexed and with the
// readable-name adoption already done, as on every start after the first.
std::unique_ptr<Folder> makeFolder(int count, QTextStream &out)
{
    auto folder = std::make_unique<Folder>();
    if (!folder->base.isValid()) {
        out << "cannot make a temporary folder\n";
        return nullptr;
    }
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    folder->service = std::make_unique<FileStorageService>(folder->base.path());
    BenchTools::makeNotesFolder(folder->service->notesDirectory(), count, 42);
    folder->service->writeIndex(folder->service->scanNotes().notes);
    folder->rawChars = BenchTools::rawReadFolder(folder->service->notesDirectory());
    folder->count = count;
    // A real library was not written in the last two seconds: files changed
    // that recently are read again by every pass, as their identity cannot
    // be trusted yet.
    QThread::msleep(2100);
    return folder;
}

double rawMs(const Folder &folder)
{
    QElapsedTimer t;
    t.start();
    if (BenchTools::rawReadFolder(folder.service->notesDirectory()) != folder.rawChars)
        qFatal("raw read changed");
    return t.nsecsElapsed() / 1e6;
}

void printRatio(QTextStream &out, const char *what, double ms, double raw, double target)
{
    const double ratio = raw > 0 ? ms / raw : 0;
    out << what << QString::number(ms, 'f', 1) << " ms, raw read " << QString::number(raw, 'f', 1)
        << " ms, ratio " << QString::number(ratio, 'f', 2) << " (target <= " << QString::number(target, 'f', 1)
        << ") " << (ratio <= target ? "met" : "NOT met") << "\n";
}

} // namespace

VELLOMAR_BENCH(model_reconcile, "reconcileWithDisk() with nothing changed vs a raw read, 10,000 notes [count]")
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    QTextStream out(stdout);
    auto folder = makeFolder(count, out);
    if (!folder)
        return 1;
    NotesManager model(*folder->service);
    if (model.notes().size() != count) {
        out << "loaded " << model.notes().size() << " of " << count << " notes\n";
        return 1;
    }
    QVector<double> passes, raws;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        model.reconcileWithDisk();
        passes << t.nsecsElapsed() / 1e6;
        raws << rawMs(*folder);
    }
    if (model.notes().size() != count)
        return 1;
    out << "notes: " << count << ", median of 7 runs\n";
    printRatio(out, "reconcileWithDisk(): ", BenchTools::median(passes), BenchTools::median(raws), 0.2);
    return 0;
}

VELLOMAR_BENCH(model_create, "creating the notes model (load, saved order, index) vs a raw read, 10,000 notes [count]")
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    QTextStream out(stdout);
    auto folder = makeFolder(count, out);
    if (!folder)
        return 1;
    QVector<double> creations, raws;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        auto model = std::make_unique<NotesManager>(*folder->service);
        creations << t.nsecsElapsed() / 1e6;
        if (model->notes().size() != count)
            return 1;
        model.reset();
        raws << rawMs(*folder);
    }
    out << "notes: " << count << ", median of 5 runs\n";
    printRatio(out, "model creation: ", BenchTools::median(creations), BenchTools::median(raws), 3.0);
    out << "peak RSS: " << BenchTools::peakRssKiB() << " KiB\n";
    return 0;
}

VELLOMAR_BENCH(model_update, "updateContent() with 10,000 notes listed: median and p99 in microseconds [count]")
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    QTextStream out(stdout);
    auto folder = makeFolder(count, out);
    if (!folder)
        return 1;
    NotesManager model(*folder->service);
    // The current note is somewhere in the middle of the list, as the
    // lookup by identifier walks the list.
    model.select(model.notes().at(count / 2));
    QString text = model.currentNote()->content.toString();
    QVector<double> micros;
    for (int i = 0; i < 2000; ++i) {
        text += QLatin1Char('a' + i % 26);
        QElapsedTimer t;
        t.start();
        model.updateContent(text);
        micros << t.nsecsElapsed() / 1e3;
    }
    // Nothing is written while typing; let the pending save go before the model does.
    model.flushPendingSaves();
    out << "notes: " << count << ", 2000 keystrokes\n";
    out << "updateContent(): median " << QString::number(BenchTools::median(micros), 'f', 1) << " us, p99 "
        << QString::number(BenchTools::percentile(micros, 0.99), 'f', 1) << " us\n";
    return 0;
}

VELLOMAR_BENCH(model_after_save, "longest main-thread block in the 2 s after a save, 10,000 notes, vs a raw read [count]")
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    QTextStream out(stdout);
    auto folder = makeFolder(count, out);
    if (!folder)
        return 1;
    const double raw = rawMs(*folder);
    NotesManager model(*folder->service);
    // A note in the middle of the list; its first line stays, so no rename.
    model.select(model.notes().at(count / 2));
    const QString text = model.currentNote()->content.toString();
    QCoreApplication::processEvents();

    QVector<double> blocks;
    for (int round = 0; round < 3; ++round) {
        model.updateContent(text + QStringLiteral("\nedit %1").arg(round));
        // Wait for the debounced save, then watch the event loop for 2 s:
        // the folder event, the pass after it and its merge all fall in.
        QElapsedTimer clock;
        clock.start();
        while (!model.dirtyIDs().isEmpty() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        double longest = 0;
        QElapsedTimer turn;
        turn.start();
        clock.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            turn.start();
        });
        tick.start();
        while (clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        tick.stop();
        blocks << longest;
    }
    out << "notes: " << count << ", 3 saves\n";
    out << "longest block after a save: " << QString::number(BenchTools::median(blocks), 'f', 1)
        << " ms (worst " << QString::number(*std::max_element(blocks.begin(), blocks.end()), 'f', 1)
        << " ms; target <= 16) " << (BenchTools::median(blocks) <= 16 ? "met" : "NOT met")
        << ", raw read of the notes " << QString::number(raw, 'f', 1) << " ms\n";
    return 0;
}

VELLOMAR_BENCH(model_adopt, "first launch renaming 2,000 files to readable names vs the same notes already named [count]")
{
    const int count = args.isEmpty() ? 2000 : args.first().toInt();
    const int runs = 5;
    QTextStream out(stdout);
    QVector<double> createAdopting, createNamed, doneAdopting, doneNamed, longestTurns;
    // Runs the event loop until the model's renaming is done; the longest
    // single turn of the loop meanwhile goes to `longest`.
    auto runUntilAdopted = [](const NotesManager &model, double &longest) {
        QElapsedTimer guard;
        guard.start();
        while (model.isAdoptingNames() && guard.elapsed() < 120000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        }
        return !model.isAdoptingNames();
    };
    for (int run = 0; run < runs; ++run) {
        // The same notes twice: once under names that are not their first
        // lines (as written by an earlier version), once already named.
        QTemporaryDir baseAdopt, baseNamed;
        FileStorageService adoptService(baseAdopt.path());
        FileStorageService namedService(baseNamed.path());
        const QStringList names = BenchTools::makeNotesFolder(adoptService.notesDirectory(), count, 42);
        BenchTools::makeNotesFolder(namedService.notesDirectory(), count, 42);
        for (int i = 0; i < names.size(); ++i)
            QFile::rename(adoptService.notesDirectory() + '/' + names.at(i),
                          adoptService.notesDirectory() + QStringLiteral("/note-%1.md").arg(i));

        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, false);
        QElapsedTimer t;
        t.start();
        auto first = std::make_unique<NotesManager>(adoptService);
        createAdopting << t.nsecsElapsed() / 1e6;
        double longest = 0;
        if (!runUntilAdopted(*first, longest)) {
            out << "the adoption did not finish\n";
            return 1;
        }
        doneAdopting << t.nsecsElapsed() / 1e6;
        longestTurns << longest;
        if (first->notes().size() != count || first->notes().first().filename.startsWith(QLatin1String("note-"))
            || !Settings::shared().boolean(SettingsKeys::didAdoptReadableNames, false)) {
            out << "the adoption did not rename the notes\n";
            return 1;
        }
        first.reset();

        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, false);
        t.start();
        auto second = std::make_unique<NotesManager>(namedService);
        createNamed << t.nsecsElapsed() / 1e6;
        double unused = 0;
        if (!runUntilAdopted(*second, unused))
            return 1;
        doneNamed << t.nsecsElapsed() / 1e6;
        if (second->notes().size() != count)
            return 1;
        QSet<QString> before(names.begin(), names.end());
        for (const Note &note : second->notes())
            if (!before.contains(note.filename)) {
                out << "a note of the named folder was renamed: " << note.filename << "\n";
                return 1;
            }
    }
    auto ms = [](double v) { return QString::number(v, 'f', 1); };
    const double created = BenchTools::median(createAdopting);
    const double plain = BenchTools::median(createNamed);
    const double done = BenchTools::median(doneAdopting);
    const double plainDone = BenchTools::median(doneNamed);
    const double longest = BenchTools::median(longestTurns);
    const double ratio = plain > 0 ? created / plain : 0;
    out << "notes: " << count << ", median of " << runs << " runs\n";
    out << "model created (what the window waits for), renaming every file: " << ms(created) << " ms\n";
    out << "model created, names already right: " << ms(plain) << " ms\n";
    out << "ratio: " << QString::number(ratio, 'f', 2) << " (target <= 2.0) " << (ratio <= 2.0 ? "met" : "NOT met")
        << "\n";
    out << "until every file is renamed, event loop running: " << ms(done) << " ms = "
        << QString::number(plain > 0 ? done / plain : 0, 'f', 2) << "x the named launch (named, same wait: "
        << ms(plainDone) << " ms)\n";
    out << "longest event-loop turn while renaming: " << ms(longest) << " ms (worst "
        << ms(*std::max_element(longestTurns.begin(), longestTurns.end())) << " ms)\n";
    return 0;
}
