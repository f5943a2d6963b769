// Typing into the application's real main window (1000 × 900), painted by
// the platform into its backing store: CPU time per key with the window's
// backdrop shown against the same window over a plain background, in a
// 10 KB note and in the middle of a 1 MB note. Runs in a child process with
// a home folder of its own.
#include "BenchRegistry.h"
#include "BenchTools.h"

#include "app/shell/BackdropView.h"
#include "app/shell/ContentView.h"
#include "app/shell/MainView.h"
#include "app/shell/VellomarApp.h"
#include "editor/CenteringTextView.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <ctime>
#include <numeric>

namespace {

// Process-wide CPU clock in milliseconds. Unlike the thread clock in the views benches, it also
// counts work on the process's other threads.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Counts the editor's paints and the area they cover.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    qint64 pixels = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Each name is both the note's first line and, with ".md" appended, its file name.
const QString smallName = QStringLiteral("Ten KB note");
const QString bigName = QStringLiteral("One MB note");

// A note of about `bytes` bytes titled `title`; a paragraph holding only
// "Middle of the note" lies halfway through it, for a search to find.
QString noteText(const QString &title, int bytes, unsigned seed)
{
    QString text = title + QStringLiteral("\n\n");
    unsigned piece = 0;
    bool marked = false;
    while (text.toUtf8().size() < bytes) {
        if (!marked && text.toUtf8().size() >= bytes / 2) {
            text += QStringLiteral("Middle of the note\n\n");
            marked = true;
        }
        text += BenchTools::markdownText(std::min(20000, bytes / 2), seed * 1000 + piece++) + QLatin1Char('\n');
    }
    return text;
}

// Writes both notes with seed 7 and returns false at the first file that cannot be opened or
// written; a file written earlier stays.
bool writeNotes(const QString &folder)
{
    for (const auto &[name, bytes] : {std::pair{smallName, 10'000}, std::pair{bigName, 1'000'000}}) {
        QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".md"));
        if (!f.open(QIODevice::WriteOnly) || f.write(noteText(name, bytes, 7).toUtf8()) < 0)
            return false;
    }
    return true;
}

// Three event passes give events posted while handling earlier ones a chance to run too.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Per-condition samples: CPU and wall milliseconds per key, plus totals of paints and painted
// pixels.
struct Side {
    QVector<double> cpu, wall;
    int paints = 0;
    qint64 pixels = 0;
};

} // namespace

// Needs the notes folder as its first argument and returns 2 without it. The folder setting is
// stored before VellomarApp is created. Runs in the child process started by window_typing, with a
// home folder of its own.
VELLOMAR_BENCH(window_typing_child, "(internal) typing into the main window on <folder>")
{
    if (args.isEmpty())
        return 2;
    QTextStream out(stdout);
    Settings::shared().setString(SettingsKeys::notesFolderPath, args.first());
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    VellomarApp app;
    QMainWindow *window = app.mainWindow();
    window->resize(1000, 900);
    window->show();
    settle();
    auto *content = window->findChild<ContentView *>();
    auto *main = window->findChild<MainView *>();
    auto *editor = window->findChild<CenteringTextView *>();
    // Locates the views inside the real window and fails with 1 if any is missing.
    if (!content || !main || !main->notesManager() || !editor) {
        out << "the window has no editor\n";
        return 1;
    }
    NotesManager *notes = main->notesManager();
    PaintCounter counter;
    editor->viewport()->installEventFilter(&counter);
    // The viewport's area at start, used as the denominator for the painted-area percentage.
    const qint64 viewportPixels = qint64(editor->viewport()->width()) * editor->viewport()->height();

    // Hides the backdrop and turns on the content view's own background fill, or the reverse. It
    // then repaints synchronously and settles, so the switch's own painting is not charged to the
    // next key.
    auto setBackdrop = [&](bool shown) {
        content->backdropView()->setVisible(shown);
        content->setAutoFillBackground(!shown);
        window->repaint();
        settle();
    };
    const QString letters = QStringLiteral("the quick brown fox jumps over a lazy dog ");
    int typed = 0;
    auto key = [&](Side &side) {
        const QChar c = letters.at(typed++ % letters.size());
        // Qt::Key_A to Qt::Key_Z are consecutive, so 'q' maps to Key_A + 16. The letters hold only
        // lowercase ASCII and spaces.
        const int code = c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (c.unicode() - 'a');
        const int paintsBefore = counter.paints;
        const qint64 pixelsBefore = counter.pixels;
        QElapsedTimer wall;
        wall.start();
        // Each sample includes the settle passes after the key, so repaints the key causes are
        // counted.
        const double cpu = cpuMs();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
        settle();
        side.cpu << cpuMs() - cpu;
        side.wall << wall.nsecsElapsed() / 1e6;
        side.paints += counter.paints - paintsBefore;
        side.pixels += counter.pixels - pixelsBefore;
    };

    bool met = true;
    // Selects the note whose file name matches, then checks that it really became current.
    for (const QString &name : {smallName, bigName}) {
        for (const Note &n : notes->notes())
            if (n.filename == name + QStringLiteral(".md"))
                notes->select(n);
        settle();
        if (!notes->currentNote() || notes->currentNote()->filename != name + QStringLiteral(".md")) {
            out << "cannot open " << name << "\n";
            return 1;
        }
        QTextCursor c = editor->textCursor();
        // characterCount counts one more than the text holds, so the caret goes to the middle of
        // the text and then to the end of that paragraph. For example, a count of 1,000,001 puts
        // it at position 500,000.
        c.setPosition((editor->document()->characterCount() - 1) / 2);
        c.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(c);
        editor->ensureCursorVisible();
        editor->setFocus();
        settle();

        Side backdrop, plain;
        Side warm;
        // 20 warm-up keys, discarded.
        for (int i = 0; i < 20; ++i)
            key(warm);
        // 30 rounds of 10 keys give 300 samples per side, alternating which side goes first.
        const int rounds = 30, perRound = 10;
        for (int r = 0; r < rounds; ++r) {
            // Each side goes first in every other round.
            for (int s = 0; s < 2; ++s) {
                const bool shown = (s == 0) == (r % 2 == 0);
                setBackdrop(shown);
                for (int i = 0; i < perRound; ++i)
                    key(shown ? backdrop : plain);
            }
        }
        // Leaves the backdrop shown, as at start, before the next note.
        setBackdrop(true);
        const double withBackdrop = BenchTools::median(backdrop.cpu);
        const double without = BenchTools::median(plain.cpu);
        const double ratio = withBackdrop / without;
        const int keys = int(backdrop.cpu.size());
        // Never sees an empty list here, since each side has 300 samples.
        auto mean = [](const QVector<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
        out << name << " (" << editor->document()->characterCount() - 1 << " characters), caret in the middle, "
            << keys << " keys each side:\n";
        out << QString::asprintf("  CPU per key, backdrop shown: median %.3f ms, mean %.3f ms, p90 %.3f ms "
                                 "(target <= 4 ms)\n",
                                 withBackdrop, mean(backdrop.cpu), BenchTools::percentile(backdrop.cpu, 0.9));
        out << QString::asprintf("  CPU per key, plain background: median %.3f ms, mean %.3f ms, p90 %.3f ms\n",
                                 without, mean(plain.cpu), BenchTools::percentile(plain.cpu, 0.9));
        out << QString::asprintf("  ratio backdrop / plain (medians): %.2f (target <= 1.2)\n", ratio);
        // The area figure is the average pixels per paint divided by the viewport area; it is 0
        // when no paint was seen.
        out << QString::asprintf("  wall per key: %.3f ms vs %.3f ms; paints per key %.2f, each %.0f%% of the "
                                 "editing area on average\n",
                                 BenchTools::median(backdrop.wall), BenchTools::median(plain.wall),
                                 double(backdrop.paints) / keys,
                                 backdrop.paints ? 100.0 * backdrop.pixels / backdrop.paints / viewportPixels : 0.0);
        out.flush();
        // Both notes must meet both targets: a ratio of at most 1.2 and a median of at most 4 ms
        // CPU per key with the backdrop shown.
        met = met && ratio <= 1.2 && withBackdrop <= 4.0;
    }
    out << (met ? "targets met\n" : "targets NOT met\n");
    return met ? 0 : 1;
}

// Writes the notes into a temporary folder and reruns this same executable as window_typing_child
// with an isolated home. The child's output is forwarded to this process's channels. It waits up
// to 600,000 ms (10 minutes), kills the child on timeout, and otherwise returns the child's exit
// code.
VELLOMAR_BENCH(window_typing, "CPU per key typed into the real window, backdrop vs plain background, 10 KB and 1 MB notes")
{
    QTextStream out(stdout);
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("notes"));
    const QString home = base.filePath(QStringLiteral("home"));
    QDir().mkpath(folder);
    QDir().mkpath(home);
    if (!writeNotes(folder)) {
        out << "cannot write the notes\n";
        return 1;
    }
    QProcess child;
    child.setProcessEnvironment(BenchTools::isolatedEnvironment(home));
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("window_typing_child"), folder});
    if (!child.waitForFinished(600000)) {
        child.kill();
        out << "the window did not finish\n";
        return 1;
    }
    return child.exitCode();
}

// Writes the same two notes into the given folder; returns 2 without a folder and 1 if a write
// fails.
VELLOMAR_BENCH(window_typing_notes, "write the 10 KB and 1 MB notes of window_typing into <folder> (for typing under Xvfb)")
{
    if (args.isEmpty())
        return 2;
    QDir().mkpath(args.first());
    return writeNotes(args.first()) ? 0 : 1;
}
