// The editor driven offscreen: a keystroke's whole flow (edit, restyle,
// binding, NotesManager::updateContent, paint) in a 1 MB note against a
// 10 KB note, opening the 1 MB note, a caret move and Enter in a list.
#include "BenchRegistry.h"
#include "BenchTools.h"

#include "editor/CenteringTextView.h"
#include "editor/ColumnDocumentLayout.h"
#include "editor/DocumentTextViewCoordinator.h"
#include "editor/EditorView.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>
#include <QScrollBar>
#include <QTimer>

#include <memory>

namespace {

// Mixed Markdown of about `bytes` bytes, built from 20 KB pieces.
QString note(int bytes, unsigned seed)
{
    QString text;
    unsigned piece = 0;
    // Each piece targets half the size, capped at 20,000 bytes: about two pieces for 10,000 bytes
    // and about fifty for 1,000,000. Each piece gets its own seed, seed * 1000 + piece.
    while (text.toUtf8().size() < bytes)
        text += BenchTools::markdownText(std::min(20000, bytes / 2), seed * 1000 + piece++) + u'\n';
    return text;
}

// An editor bound to a temporary notes folder that holds one note, Bench.md. Members are destroyed
// in reverse order: view, then model, then storage, then the temporary folder.
struct Editor {
    QTemporaryDir base;
    std::unique_ptr<FileStorageService> storage;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<EditorView> view;

    explicit Editor(const QString &text)
    {
        Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
        storage = std::make_unique<FileStorageService>(base.path());
        // The note is written before NotesManager is constructed, and is then found among notes()
        // by its file name and selected.
        QFile f(storage->notesDirectory() + u"/Bench.md"_qs);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.close();
        notes = std::make_unique<NotesManager>(*storage);
        for (const Note &n : notes->notes())
            if (n.filename == u"Bench.md"_qs)
                notes->select(n);
        view = std::make_unique<EditorView>(*notes);
        view->resize(1000, 800);
        view->show();
        // Lets the shown view lay out and paint before anything is timed.
        QApplication::processEvents();
    }
    CenteringTextView *text() const { return view->textView(); }
    void setCaret(int position)
    {
        QTextCursor c = text()->textCursor();
        c.setPosition(position);
        text()->setTextCursor(c);
        text()->ensureCursorVisible();
        text()->viewport()->repaint();
    }
    // Both press and release go straight to the text view, followed by a synchronous repaint, so
    // one call covers the keystroke through to its paint.
    void key(int key, const QString &chars = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QApplication::sendEvent(text(), &press);
        QApplication::sendEvent(text(), &release);
        text()->viewport()->repaint();
    }
};

struct Figures {
    double p50;
    double p99;
    int notesUpdated;
    // Holds the largest per-keystroke count seen across all 200 keystrokes.
    int mostLayouts; // paragraph layouts of one keystroke, at most
};

// Types one character at each of 200 positions spread through each note.
// The two notes take turns, keystroke by keystroke, so that a change in
// the machine's load weighs on both alike.
std::pair<Figures, Figures> typing(const QString &small, const QString &big)
{
    Editor editors[2] = {Editor(small), Editor(big)};
    QVector<double> times[2];
    int updates[2] = {0, 0};
    int layouts[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 2; ++k) {
            Editor &e = editors[k];
            const int length = e.text()->document()->characterCount() - 1;
            // The caret goes to i/200 of the text length, which excludes the final paragraph
            // separator: for 10,000 characters, i = 50 places it at 2,500.
            e.setCaret(int(qint64(length) * i / 200));
            // A keystroke counts as reaching the note only if the model's content is exactly one
            // character longer right after the key, within the same call.
            const qsizetype before = e.notes->currentNote()->content.toString().size();
            // The counter is reset after setCaret's repaint, so only layouts done by the keystroke
            // itself are counted.
            e.text()->columnLayout()->resetLayoutsComputed();
            QElapsedTimer t;
            t.start();
            e.key(Qt::Key_X, u"x"_qs);
            times[k] << t.nsecsElapsed() / 1e6;
            layouts[k] = std::max(layouts[k], e.text()->columnLayout()->layoutsComputed());
            if (e.notes->currentNote()->content.toString().size() == before + 1)
                ++updates[k];
        }
    }
    auto figures = [&](int k) {
        return Figures{BenchTools::percentile(times[k], 0.5), BenchTools::percentile(times[k], 0.99), updates[k],
                       layouts[k]};
    };
    return {figures(0), figures(1)};
}

} // namespace

VELLOMAR_BENCH(editor_typing, "keystroke in a 1 MB note vs a 10 KB note; open, caret move, Enter in a list")
{
    QTextStream out(stdout);
    const QString big = note(1'000'000, 7);
    const QString small = note(10'000, 7);
    out << "note sizes: " << big.toUtf8().size() << " and " << small.toUtf8().size() << " bytes\n";

    const auto [s, b] = typing(small, big);
    out << QString::asprintf("typing, 10 KB note: p50 %.3f ms, p99 %.3f ms (%d/200 reached the note, at most %d "
                             "paragraph layouts per keystroke)\n",
                             s.p50, s.p99, s.notesUpdated, s.mostLayouts);
    out << QString::asprintf("typing, 1 MB note:  p50 %.3f ms, p99 %.3f ms (%d/200 reached the note, at most %d "
                             "paragraph layouts per keystroke)\n",
                             b.p50, b.p99, b.notesUpdated, b.mostLayouts);
    // Compares p50 values only; p99 is printed but never checked against a target.
    const double ratio = b.p50 / s.p50;
    out << QString::asprintf("ratio of medians 1 MB / 10 KB: %.2f (target <= 1.5): %s\n", ratio,
                             ratio <= 1.5 ? "met" : "NOT met");

    // Opening the 1 MB note: the whole text replaced and restyled, first paint.
    {
        Editor e(small);
        QVector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            // Alternates the big and small texts so that each big load replaces different text.
            // Only the even rounds, which load the big note, are timed, so rounds 0, 2 and 4 give
            // three samples.
            e.view->coordinator()->setString(i % 2 ? small : big, true);
            e.text()->viewport()->repaint();
            if (i % 2 == 0)
                times << t.nsecsElapsed() / 1e6;
        }
        out << QString::asprintf("open 1 MB note (replace, whole restyle, first paint): median %.1f ms\n",
                                 BenchTools::median(times));
    }

    Editor e(big);
    QTextDocument *doc = e.text()->document();
    // Caret moves between paragraphs, spread through the note.
    {
        QVector<double> times;
        for (int i = 0; i < 200; ++i) {
            // Picks block numbers from 1 to blockCount - 2, so next() always exists: with 1,002
            // blocks, i = 100 picks block 501.
            const QTextBlock block = doc->findBlockByNumber(int(qint64(doc->blockCount() - 2) * i / 200) + 1);
            e.setCaret(block.position());
            const int target = block.next().position();
            QElapsedTimer t;
            // The caret is placed first and untimed; only the move to the next block and its
            // repaint are measured.
            t.start();
            QTextCursor c = e.text()->textCursor();
            c.setPosition(target);
            e.text()->setTextCursor(c);
            e.text()->viewport()->repaint();
            times << t.nsecsElapsed() / 1e6;
        }
        out << QString::asprintf("caret move to the next paragraph (1 MB note): p50 %.3f ms, p99 %.3f ms\n",
                                 BenchTools::percentile(times, 0.5), BenchTools::percentile(times, 0.99));
    }
    // Enter at the end of list items.
    {
        QVector<double> times;
        int continued = 0;
        // Stops after 100 timed items. Lines that do not start with "- ", or that have fewer than
        // two characters after it, are skipped.
        for (QTextBlock b = doc->begin(); b.isValid() && times.size() < 100; b = b.next()) {
            if (!b.text().startsWith(u"- "_qs) || b.text().size() < 4)
                continue;
            // length() includes the block separator, so subtracting 1 gives the position at the
            // end of the item's text.
            const int end = b.position() + b.length() - 1;
            const int blocks = doc->blockCount();
            e.setCaret(end);
            QElapsedTimer t;
            t.start();
            e.key(Qt::Key_Return, u"\r"_qs);
            times << t.nsecsElapsed() / 1e6;
            // An Enter counts as continued when it added exactly one block and the caret's block
            // now holds only "- ".
            if (doc->blockCount() == blocks + 1 && doc->findBlock(e.text()->textCursor().position()).text() == u"- "_qs)
                ++continued;
            // The scan resumes after the caret's block, so the item Enter just created is never
            // itself tested.
            b = doc->findBlock(e.text()->textCursor().position());
        }
        out << QString::asprintf("Enter at the end of a list item (1 MB note): p50 %.3f ms, p99 %.3f ms (%d/%d continued)\n",
                                 BenchTools::percentile(times, 0.5), BenchTools::percentile(times, 0.99), continued,
                                 int(times.size()));
    }
    // The exit status depends only on the typing ratio.
    return ratio <= 1.5 ? 0 : 1;
}

// A window to look at and type into (under Xvfb: xdotool, import): the
// editor on a notes folder of its own holding one sample note. Runs for the
// given number of seconds (default 20), then prints the note's text.
VELLOMAR_BENCH(editor_window, "show the editor on a sample note for [seconds]; prints the note's text at the end")
{
    const int seconds = args.isEmpty() ? 20 : args.first().toInt();
    // A second argument of "empty" starts the window on an empty note instead of the sample.
    const QString sample = args.size() > 1 && args.at(1) == u"empty"_qs ? QString() : u"# Vellomar\n\nSome **bold**, *italic* and ~~struck~~ text with a [link](example.com).\n\n"
                           "- first item\n- a second item long enough to wrap around the column at least once when "
                           "the window is narrow\n3. numbered\n\n## Second level\n"_qs;
    Editor e(sample);
    e.view->resize(900, 700);
    e.view->setWindowTitle(u"Vellomar editor"_qs);
    e.view->activateWindow();
    // Focus and a caret at the end mean that keys sent to the window append to the note.
    e.text()->setFocus();
    QTextCursor c = e.text()->textCursor();
    c.movePosition(QTextCursor::End);
    e.text()->setTextCursor(c);
    // The event loop ends after the given number of seconds; the note's text is read from the
    // model once exec returns.
    QTimer::singleShot(seconds * 1000, qApp, &QApplication::quit);
    QApplication::exec();
    QTextStream(stdout) << e.notes->currentNote()->content.toString() << "\n[scrolled to " << e.text()->verticalScrollBar()->value()
                        << "]\n";
    return 0;
}
