// Sidebar, footer and editor keystroke costs with a large notes list.
#include "BenchRegistry.h"
#include "BenchTools.h"

#include "app/SidebarFilter.h"
#include "app/TextCounts.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {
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

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}
} // namespace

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
    QElapsedTimer cold;
    cold.start();
    filter.visibleNotes(notes, typed.first(), QStringLiteral("manual"));
    const double firstMs = cold.nsecsElapsed() / 1e6;

    QVector<double> ours, plain;
    qsizetype oursFound = 0, plainFound = 0;
    for (int round = 0; round < 5; ++round) {
        for (const QString &q : typed) {
            QElapsedTimer t;
            t.start();
            oursFound += filter.visibleNotes(notes, q, QStringLiteral("manual")).size();
            ours << t.nsecsElapsed() / 1e6;
            t.restart();
            QList<Note> found;
            const QString trimmed = q.trimmed();
            for (qsizetype i = 0; i < notes.size(); ++i) {
                if (titles.at(i).contains(trimmed, Qt::CaseInsensitive)
                    || notes.at(i).content.contains(trimmed, Qt::CaseInsensitive))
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
    return a / b <= 2.0 ? 0 : 1;
}
