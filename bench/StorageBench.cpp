// Loading a large notes folder: FileStorageService::scanNotes() against a
// plain read of the same files (open, read, UTF-8 decode), side by side.

#include "BenchRegistry.h"
#include "BenchTools.h"

#include "notes/storage/FileStorageService.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

VELLOMAR_BENCH(storage, "scanNotes() of 10,000 indexed notes vs a raw read of the same files [count]")
{
    // A non-numeric argument gives a count of 0.
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    const int runs = 5;
    QTextStream out(stdout);

    QTemporaryDir base;
    if (!base.isValid()) {
        out << "cannot make a temporary folder\n";
        return 1;
    }
    FileStorageService service(base.path());
    // The fixed seed 42 produces the same folder on every run, so figures are comparable.
    const QStringList names = BenchTools::makeNotesFolder(service.notesDirectory(), count, 42);

    // An index naming every note, as after a first run of the application.
    const QList<Note> first = service.scanNotes().notes;
    if (!service.writeIndex(first)) {
        out << "cannot write the index\n";
        return 1;
    }
    // The total loaded characters must equal the raw read's total. This confirms the scan decoded
    // every file fully before anything is timed.
    qint64 loadedChars = 0;
    for (const Note &note : first)
        loadedChars += note.content.toString().size();
    const qint64 rawChars = BenchTools::rawReadFolder(service.notesDirectory());
    if (first.size() != names.size() || loadedChars != rawChars) {
        out << "mismatch: " << first.size() << " notes of " << names.size() << " files, " << loadedChars
            << " chars loaded, " << rawChars << " read raw\n";
        return 1;
    }

    // Alternate the two so that cache state and frequency drift hit both alike.
    QVector<double> loadTimes, rawTimes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<Note> notes = service.scanNotes().notes;
        loadTimes << t.nsecsElapsed() / 1e6;
        // A scan that loses notes ends the benchmark rather than reporting a time for less work.
        if (notes.size() != first.size())
            return 1;
        t.start();
        if (BenchTools::rawReadFolder(service.notesDirectory()) != rawChars)
            return 1;
        rawTimes << t.nsecsElapsed() / 1e6;
    }
    const double load = BenchTools::median(loadTimes);
    const double raw = BenchTools::median(rawTimes);
    // Guards the division when the raw read measures as zero time.
    const double ratio = raw > 0 ? load / raw : 0;
    out << "notes: " << first.size() << " (" << rawChars << " UTF-16 units), median of " << runs << " runs\n";
    out << "scanNotes(): " << QString::number(load, 'f', 1) << " ms\n";
    out << "raw read:    " << QString::number(raw, 'f', 1) << " ms\n";
    out << "ratio:       " << QString::number(ratio, 'f', 2) << " (target <= 2.00) "
        << (ratio <= 2.0 ? "met" : "NOT met") << "\n";
    out << "peak RSS:    " << BenchTools::peakRssKiB() << " KiB\n";
    return 0;
}
