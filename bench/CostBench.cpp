// What a note's size costs when nothing but typing happens, with the editor
// bound to its notes model (offscreen, no sidebar or footer):
//   note_size_cost  main-thread CPU per key at the end of a 10 KB note and
//                   in the middle and at the end of a 1 MB note (target:
//                   1 MB over 10 KB <= 1.05); the bytes that a save of the
//                   1 MB note and the folder pass after it read; the
//                   resident memory that 1,500 keys in the 1 MB note leave
//                   behind, saves and passes included (target <= 5 MB).
#include "BenchRegistry.h"
#include "BenchTools.h"

#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "notes/model/NotesManager.h"
#include "notes/storage/FileStorageService.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Mixed Markdown of about `bytes` bytes, built from 20 KB pieces.
QString noteText(int bytes, unsigned seed)
{
    QString text;
    unsigned piece = 0;
    while (text.toUtf8().size() < bytes)
        text += BenchTools::markdownText(std::min(20000, bytes / 2), seed * 1000 + piece++) + u'\n';
    return text;
}

qint64 threadCpuNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Bytes this process has read through read() and the like so far.
qint64 bytesRead()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Resident memory of this process now, in KiB.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(1).toLong() * (::sysconf(_SC_PAGESIZE) / 1024);
}

void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, ms);
}

struct Bound {
    QTemporaryDir base;
    std::unique_ptr<FileStorageService> storage;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<EditorView> view;

    explicit Bound(const QString &text)
    {
        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
        storage = std::make_unique<FileStorageService>(base.path());
        QFile f(storage->notesDirectory() + u"/Bench.md"_qs);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.close();
        notes = std::make_unique<NotesManager>(*storage);
        view = std::make_unique<EditorView>(*notes);
        view->resize(1000, 800);
        view->show();
        QApplication::processEvents();
    }
    CenteringTextView *text() const { return view->textView(); }
    void placeCaret(double fraction) { placeCaretAt(int((text()->document()->characterCount() - 1) * fraction)); }
    void placeCaretAt(int position)
    {
        QTextCursor c = text()->textCursor();
        c.setPosition(position);
        text()->setTextCursor(c);
        text()->ensureCursorVisible();
        text()->viewport()->repaint();
    }
    // One key typed and painted; the main thread's CPU time it took, in ns.
    qint64 key(QChar c)
    {
        const qint64 start = threadCpuNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(text(), &press);
        QApplication::sendEvent(text(), &release);
        text()->viewport()->repaint();
        return threadCpuNs() - start;
    }
    // Until the model has written every edit and no folder pass is pending.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && (!notes->dirtyIDs().isEmpty() || notes->isScanning()))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        runEventsFor(NotesManager::reconcileDelayMs + 300); // the pass the save's folder event asks for
        while (t.elapsed() < 20000 && notes->isScanning())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

} // namespace

VELLOMAR_BENCH(note_size_cost, "CPU per key, bytes read per save, memory after 1,500 keys: 1 MB vs 10 KB note [cpu]")
{
    const QString big = noteText(1'000'000, 11);
    const QString small = noteText(10'000, 11);
    out() << "note_size_cost: notes of " << big.toUtf8().size() << " and " << small.toUtf8().size() << " bytes\n";

    // CPU per key: the places take turns key by key, so that a change in
    // the machine's load weighs on all alike. The event loop runs between
    // rounds, so saves and folder passes happen as while typing, outside
    // the keys' own figures. The 1 MB notes hold the 10 KB note and the keys
    // go at its end, with the same text below it as in the 10 KB note they
    // are compared with, so that both windows show the same lines and paint
    // alike: what differs is the note's size alone.
    {
        const QString filler = noteText(495'000, 12);
        const QString below = filler.left(4000); // more than a window shows
        Bound smallMiddle(small + below), bigMiddle(filler + small + filler), smallEnd(small),
            bigEnd(filler + filler + small);
        // At the end of the small note's last line (it ends with a line break).
        smallMiddle.placeCaretAt(int(small.size()) - 1);
        bigMiddle.placeCaretAt(int(filler.size() + small.size()) - 1);
        smallEnd.placeCaretAt(int(small.size()) - 1);
        bigEnd.placeCaretAt(int(2 * filler.size() + small.size()) - 1);
        Bound *places[4] = {&smallMiddle, &bigMiddle, &smallEnd, &bigEnd};
        const char *names[4] = {"10 KB, text below", "1 MB middle", "10 KB end", "1 MB end"};
        // One place alone, for a profile of it: its number as an argument.
        int only = -1;
        for (int k = 0; k < 4; ++k)
            if (args.contains(QString::number(k)))
                only = k;
        QVector<double> t[4];
        const QString letters = u"the quick brown fox jumps over a lazy dog "_qs;
        for (int i = 0; i < 330; ++i) {
            const QChar c = letters.at(i % letters.size());
            for (int k = 0; k < 4; ++k) {
                if (only >= 0 && k != only)
                    continue;
                const double ms = places[k]->key(c) / 1e6;
                if (i >= 30) // the first keys warm up
                    t[k] << ms;
            }
            QApplication::processEvents();
        }
        double median[4] = {0, 0, 0, 0};
        out() << "  CPU per key, median of 300 (mean):";
        for (int k = 0; k < 4; ++k) {
            if (t[k].isEmpty())
                continue;
            median[k] = BenchTools::median(t[k]);
            double sum = 0;
            for (double v : t[k])
                sum += v;
            out() << QString::asprintf(" %s %.3f ms (%.3f);", names[k], median[k], sum / t[k].size());
        }
        out() << "\n";
        if (only < 0) {
            const double middle = median[1] / median[0], atEnd = median[3] / median[2];
            out() << QString::asprintf("  ratio 1 MB / 10 KB: middle %.3f, end %.3f (target <= 1.05): %s\n", middle,
                                       atEnd, middle <= 1.05 && atEnd <= 1.05 ? "met" : "NOT met");
        }
    }

    if (args.contains(u"cpu"_qs))
        return 0; // the keys alone (for a profile)

    // Bytes read by a save of the 1 MB note and by the folder pass its own
    // folder event asks for.
    {
        Bound b(big);
        b.placeCaret(0.5);
        b.key(u'x');
        b.settle(); // the first save may read the file: it is the one the model loaded
        QVector<double> read;
        for (int i = 0; i < 5; ++i) {
            b.key(u'y');
            const qint64 before = bytesRead();
            b.settle();
            read << double(bytesRead() - before);
        }
        out() << QString::asprintf("  bytes read by a save of the 1 MB note and the folder pass after it: median %.0f "
                                   "(the note is %lld bytes)\n",
                                   BenchTools::median(read), qlonglong(big.toUtf8().size()));
    }

    // Memory: 1,500 keys in the middle of the 1 MB note at a brisk pace
    // (a key every ~8 ms of event loop), saves and folder passes as they
    // come.
    {
        Bound b(big);
        b.placeCaret(0.5);
        for (int i = 0; i < 50; ++i) {
            b.key(u'w');
            runEventsFor(8);
        }
        b.settle();
        const long before = residentKiB();
        const QString letters = u"the quick brown fox jumps over a lazy dog "_qs;
        for (int i = 0; i < 1500; ++i) {
            b.key(letters.at(i % letters.size()));
            runEventsFor(8);
        }
        b.settle();
        const long after = residentKiB();
        out() << QString::asprintf("  resident memory before and after 1,500 keys in the 1 MB note: %.1f -> %.1f MB "
                                   "(+%.1f MB; target <= 5 MB): %s\n",
                                   before / 1024.0, after / 1024.0, (after - before) / 1024.0,
                                   after - before <= 5 * 1024 ? "met" : "NOT met");
    }
    out().flush();
    return 0;
}
