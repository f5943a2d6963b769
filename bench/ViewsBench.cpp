// Sidebar, footer and editor keystroke costs with a large notes list.
#include "BenchRegistry.h"
#include "BenchTools.h"

#include "app/footer/FooterView.h"
#include "app/sidebar/SidebarFilter.h"
#include "app/sidebar/SidebarView.h"
#include "text/TextCounts.h"
#include "editor/CenteringTextView.h"
#include "editor/EditorView.h"
#include "notes/storage/FileStorageService.h"
#include "notes/model/NotesManager.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QThread>
#include <QTextStream>
#include <QVBoxLayout>

#include <memory>
#include <numeric>

#include <time.h>

namespace {
// Builds `count` notes for the search benchmark. The generator's fixed seed 7 makes sizes and
// modification offsets repeat from run to run, though each note still gets a fresh random UUID.
// Each body is 500 to 3999 bytes of generated Markdown, since bounded(3500) yields 0 to 3499, and
// is seeded by its position plus one, so no two notes share a seed. Each modification time lies up
// to 999,999 seconds (about 11.6 days) before now.
QList<Note> makeNotes(int count)
{
    QList<Note> notes;
    notes.reserve(count);
    QRandomGenerator rng(7);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        const int bytes = 500 + int(rng.bounded(3500));
        notes.append(Note{QUuid::createUuid(), BenchTools::markdownText(bytes, unsigned(i + 1)), now,
                          now.addSecs(-qint64(rng.bounded(1000000))), QString()});
    }
    return notes;
}

// Shared stdout stream for every bench in this file, built on first use as a function-local
// static. Each bench flushes it before returning so its report appears before the exit code is
// handed back.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}
} // namespace

// Compares one sidebar filter call against a naive contains() scan over titles and contents. It
// runs twelve typed queries over five rounds, including a trailing space, a query nothing should
// match and a non-ASCII one. It passes (returns 0) when the median sidebar time is at most twice
// the median scan time.
VELLOMAR_BENCH(sidebar_search, "search keystroke over 10,000 notes vs a plain case-insensitive scan (target <= 2.0)")
{
    const QList<Note> notes = makeNotes(10000);
    // The baseline: a plain case-insensitive scan of the same titles and
    // contents (titles computed beforehand, so only the scan is timed).
    QStringList titles;
    for (const Note &n : notes)
        titles << n.title();
    const QStringList typed = {"g", "ga", "gar", "gard", "garde", "garden", "garden ", "garden w", "zq", "naïve",
                               "strasse", "coffee m"};

    SidebarFilter filter;
    // The first call is timed on its own and kept out of the medians below, so a first-call cost
    // does not skew the keystroke comparison.
    QElapsedTimer cold;
    cold.start();
    filter.visiblePositions(notes, typed.first(), QStringLiteral("manual"));
    const double firstMs = cold.nsecsElapsed() / 1e6;

    QVector<double> ours, plain;
    qsizetype oursFound = 0, plainFound = 0;
    // Both sides time the same query back to back within a round, so drifts of the machine hit
    // them alike; 5 rounds of 12 queries give 60 samples per side. The match totals are only
    // reported and do not affect the result.
    for (int round = 0; round < 5; ++round) {
        for (const QString &q : typed) {
            QElapsedTimer t;
            t.start();
            oursFound += qsizetype(filter.visiblePositions(notes, q, QStringLiteral("manual")).size());
            ours << t.nsecsElapsed() / 1e6;
            t.restart();
            QList<Note> found;
            // The scan searches for the trimmed query, so "garden " and "garden" look for the same
            // text on this side.
            const QString trimmed = q.trimmed();
            for (qsizetype i = 0; i < notes.size(); ++i) {
                if (titles.at(i).contains(trimmed, Qt::CaseInsensitive)
                    || notes.at(i).content.toString().contains(trimmed, Qt::CaseInsensitive))
                    found.append(notes.at(i));
            }
            plainFound += found.size();
            plain << t.nsecsElapsed() / 1e6;
        }
    }
    const double a = BenchTools::median(ours), b = BenchTools::median(plain);
    out() << "sidebar_search: 10000 notes, first search (analyses every note) " << firstMs << " ms\n"
          << "  keystroke median: sidebar " << a << " ms, plain scan " << b << " ms, ratio " << a / b
          << " (target <= 2.0)\n"
          << "  matches: sidebar " << oursFound << ", plain " << plainFound
          << " (the sidebar also ignores diacritics)\n";
    out().flush();
    // Exit status 0 when the ratio meets the target, 1 otherwise; main returns it as the process
    // exit code.
    return a / b <= 2.0 ? 0 : 1;
}

namespace {
// One main window's worth of views on its own notes folder: the editor,
// and optionally the sidebar beside it and the footer under it, wired as
// the main view wires them.
struct Window {
    // Holds the Notes folder; QTemporaryDir deletes it when the Window is destroyed.
    QTemporaryDir base;
    // Members are destroyed in reverse order of declaration. So root, with every view its layouts
    // own, goes before manager, manager goes before the storage it was built on, and the folder
    // goes last. The views are handed the manager, so this order matters.
    std::unique_ptr<FileStorageService> storage;
    std::unique_ptr<NotesManager> manager;
    std::unique_ptr<QWidget> root;
    // Owned by root's widget tree through the layouts, not by these pointers. footer and sidebar
    // stay null when withViews is false.
    EditorView *editor = nullptr;
    FooterView *footer = nullptr;
    SidebarView *sidebar = nullptr;

    // The folder is filled before storage and manager are created, so they are built over the
    // finished files. The 50 event passes with 2 ms sleeps (at least 100 ms) let the shown window
    // lay out and paint before anything is timed. Focus and a caret at the end make later
    // keystrokes append to the text.
    Window(const std::function<void(const QString &folder)> &fill, bool withViews)
    {
        QDir().mkpath(base.path() + QStringLiteral("/Notes"));
        fill(base.path() + QStringLiteral("/Notes"));
        storage = std::make_unique<FileStorageService>(base.path());
        manager = std::make_unique<NotesManager>(*storage);
        root = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(root.get());
        if (withViews) {
            sidebar = new SidebarView(manager.get());
            row->addWidget(sidebar);
        }
        auto *detail = new QVBoxLayout;
        editor = new EditorView(*manager);
        detail->addWidget(editor, 1);
        if (withViews) {
            // Wired as the main window wires it: the footer follows the
            // editor's document edit by edit.
            footer = new FooterView;
            footer->followDocument(editor->textView()->document());
            detail->addWidget(footer);
        }
        row->addLayout(detail, 1);
        // Every Window gets the same size, so both sides of a comparison paint the same area.
        root->resize(1100, 800);
        root->show();
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
        editor->textView()->setFocus();
        editor->textView()->moveCursor(QTextCursor::End);
    }

    // Main-thread CPU per key, in ms, for `keys` keys typed `gapMs` apart,
    // everything the keys set off in between included (timers, deferred
    // repaints).
    double pacedKeystrokeCpu(int keys, int gapMs)
    {
        // Reads this thread's CPU clock in nanoseconds. Time slept in the gap loop therefore costs
        // nothing, and work done on other threads is not counted.
        auto cpuNs = [] {
            timespec ts {};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        };
        const QString letters = QStringLiteral("abcdefghij ");
        const qint64 start = cpuNs();
        for (int i = 0; i < keys; ++i) {
            keystroke(letters.at(i % letters.size()));
            QElapsedTimer gap;
            gap.start();
            // Each pass handles events for at most 5 ms and then sleeps 1 ms, so timers and
            // deferred repaints that fire between keys are charged to the keys. The result
            // averages over all keys; for example, 80 ms of CPU over 40 keys gives 2 ms. keys must
            // be positive.
            while (gap.elapsed() < gapMs) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
        }
        return (cpuNs() - start) / 1e6 / keys;
    }

    // One keystroke at the end of the text, then the repaint it causes.
    double keystroke(QChar c)
    {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor->textView(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor->textView(), &release);
        QApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    }
};

// Writes a single note, "Long note.md", starting with its title line and built from 4000-byte
// Markdown pieces with increasing seeds. The text is cut to `bytes` UTF-16 units before encoding,
// so the file holds exactly that many bytes only when the generated text is ASCII.
void fillSingle(const QString &folder, int bytes)
{
    QFile f(folder + QStringLiteral("/Long note.md"));
    f.open(QIODevice::WriteOnly);
    QString text = QStringLiteral("Long note\n\n");
    unsigned seed = 1;
    while (text.size() < bytes)
        text += BenchTools::markdownText(4000, seed++) + QLatin1Char('\n');
    f.write(text.left(bytes).toUtf8());
}

// Returns 0 for an empty list instead of dividing by zero.
double mean(const QVector<double> &values)
{
    return values.isEmpty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Medians (and means, which include deferred work that falls between
// keystrokes) of interleaved runs, so drifts of the machine hit both sides
// alike.
struct Pair {
    // a and b are the medians for the first and second Window given to alternate; meanA and meanB
    // are their means.
    double a, b, meanA, meanB;
};

// Types rounds × perRound keys into each window; for example, 100 rounds of 5 give 500 samples per
// side. The letters restart at 'a' for every side in every round, so both windows receive the same
// characters.
Pair alternate(Window &a, Window &b, int rounds, int perRound)
{
    QVector<double> ta, tb;
    const QString letters = QStringLiteral("abcdefghij ");
    for (int r = 0; r < rounds; ++r) {
        // Each side goes first in every other round.
        for (int side = 0; side < 2; ++side) {
            // In even rounds a goes first. Trace for r = 1, side = 0: true == false gives false,
            // so b goes first.
            const bool first = (side == 0) == (r % 2 == 0);
            Window &w = first ? a : b;
            QVector<double> &t = first ? ta : tb;
            for (int i = 0; i < perRound; ++i)
                t << w.keystroke(letters.at(i % letters.size()));
        }
    }
    return {BenchTools::median(ta), BenchTools::median(tb), mean(ta), mean(tb)};
}
} // namespace

VELLOMAR_BENCH(views_editor_keystroke,
               "editor keystroke with sidebar and footer shown vs without them, 10,000 notes (target <= 1.2)")
{
    // Set before either Window is built, so both managers start with this setting already on.
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    // Both windows get their own folder, generated with the same count of 10,000 and the same seed
    // 42.
    auto fill = [](const QString &folder) { BenchTools::makeNotesFolder(folder, 10000, 42); };
    Window shown(fill, true);
    Window bare(fill, false);
    out() << "views_editor_keystroke: " << shown.manager->notes().size() << " notes in each window\n";
    // A warm-up round whose timings are discarded.
    alternate(shown, bare, 1, 20); // warm up
    // 100 interleaved rounds of 5 keys. Only the ratio of the medians decides the exit status.
    const Pair p = alternate(shown, bare, 100, 5);
    const double withViews = p.a, without = p.b;
    out() << "  keystroke median: sidebar+footer shown " << withViews << " ms, without " << without << " ms, ratio "
          << withViews / without << " (target <= 1.2)\n"
          << "  keystroke mean: " << p.meanA << " ms vs " << p.meanB << " ms, ratio " << p.meanA / p.meanB << "\n";
    // Typing at a brisk pace, with what the sidebar does between keys (its
    // rows follow the edited note a few times a second).
    QVector<double> pacedShown, pacedBare;
    // The paced runs below are only reported and never affect the exit status: 40 keys, 40 ms
    // apart, three runs per window.
    for (int round = 0; round < 3; ++round) {
        pacedShown << shown.pacedKeystrokeCpu(40, 40);
        pacedBare << bare.pacedKeystrokeCpu(40, 40);
    }
    out() << "  typing a key every 40 ms, main-thread CPU per key: shown " << BenchTools::median(pacedShown)
          << " ms, without " << BenchTools::median(pacedBare) << " ms, ratio "
          << BenchTools::median(pacedShown) / BenchTools::median(pacedBare) << "\n";
    // The same with a search shown in the sidebar that most notes match.
    shown.sidebar->setSearch(QStringLiteral("e"));
    // pacedBare keeps its first three runs and gains three more here, so its median below covers
    // six runs.
    QVector<double> pacedSearch;
    for (int round = 0; round < 3; ++round) {
        pacedSearch << shown.pacedKeystrokeCpu(40, 40);
        pacedBare << bare.pacedKeystrokeCpu(40, 40);
    }
    // The sidebar list model's row count is reported as the number of notes the search matches.
    out() << "  the same with a search shown (" << shown.sidebar->list()->model()->rowCount() << " notes match): "
          << BenchTools::median(pacedSearch) << " ms, ratio to without "
          << BenchTools::median(pacedSearch) / BenchTools::median(pacedBare) << "\n";
    out().flush();
    // Only the median keystroke ratio from the interleaved runs decides pass or fail.
    return withViews / without <= 1.2 ? 0 : 1;
}

VELLOMAR_BENCH(views_long_note_keystroke, "keystroke in a 1 MB note vs a 10 KB note, footer shown (target <= 1.5)")
{
    Settings::shared().setBoolean(SettingsKeys::didAdoptReadableNames, true);
    // 1 << 20 gives 1,048,576 and 10 << 10 gives 10,240 UTF-16 units for fillSingle.
    Window big([](const QString &folder) { fillSingle(folder, 1 << 20); }, true);
    Window small([](const QString &folder) { fillSingle(folder, 10 << 10); }, true);
    // Reads the sizes from each manager's current note, the only note in each folder.
    out() << "views_long_note_keystroke: notes of " << big.manager->currentNote()->content.toString().size() << " and "
          << small.manager->currentNote()->content.toString().size() << " UTF-16 units\n";
    // Warm-up: one round of 10 keys per side, discarded. The measured run that follows gives 60 ×
    // 4 = 240 samples per side.
    alternate(big, small, 1, 10);
    const Pair p = alternate(big, small, 60, 4);
    const double oneMb = p.a, tenKb = p.b;
    out() << "  keystroke median (editor + footer): 1 MB " << oneMb << " ms, 10 KB " << tenKb << " ms, ratio "
          << oneMb / tenKb << " (target <= 1.5)\n"
          << "  keystroke mean: " << p.meanA << " ms vs " << p.meanB << " ms, ratio " << p.meanA / p.meanB << "\n";

    // The footer's own share: a new text handed to it per keystroke.
    FooterView footer;
    // A standalone footer attached to no document, handed the whole text directly so its own cost
    // is isolated.
    footer.show();
    QString large = big.manager->currentNote()->content.toString(), little = small.manager->currentNote()->content.toString();
    QVector<double> tl, ts;
    // Both strings grow by one character per iteration, so every setText call receives new text.
    // Each timing includes one event pass.
    for (int i = 0; i < 200; ++i) {
        large += QLatin1Char('a');
        little += QLatin1Char('a');
        QElapsedTimer t;
        t.start();
        footer.setText(large);
        QApplication::processEvents();
        tl << t.nsecsElapsed() / 1e6;
        t.restart();
        footer.setText(little);
        QApplication::processEvents();
        ts << t.nsecsElapsed() / 1e6;
    }
    // After the last large text, waits until the footer reports its counts current and records how
    // long that took. The wait loop has no timeout.
    footer.setText(large);
    QElapsedTimer pause;
    pause.start();
    while (!footer.countsAreCurrent()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    const double settle = pause.elapsed();
    // One direct full count, timed for comparison with the settle time and used to check the
    // footer's labels.
    QElapsedTimer count;
    count.start();
    const qsizetype chars = TextCounts::characters(large), words = TextCounts::words(large);
    const double countMs = count.nsecsElapsed() / 1e6;
    const bool exact = footer.charactersLabel()->text() == TextCounts::charactersLabel(chars)
        && footer.wordsLabel()->text() == TextCounts::wordsLabel(words);
    out() << "  footer alone per keystroke: 1 MB " << BenchTools::median(tl) << " ms, 10 KB " << BenchTools::median(ts)
          << " ms; counts of 1 MB exact " << (exact ? "yes" : "NO") << " " << settle
          << " ms after typing paused (one full count: " << countMs << " ms)\n";
    out().flush();
    // Passes only when the ratio target holds and the footer's labels match the direct counts.
    return oneMb / tenKb <= 1.5 && exact ? 0 : 1;
}
