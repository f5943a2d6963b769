#include "support/NotesFixture.h"

#include <QElapsedTimer>
#include <QTimer>

// When the model's waits end: the save pause, its longest wait under steady
// typing, the rename pause and the reconciliation pause. A wait never ends
// early; how late a busy machine lets it end is not checked, only that no
// edit puts off the longest wait.
class TestNotesSaveTiming : public QObject
{
    Q_OBJECT
private slots:
    void steadyTypingIsWrittenAtLeastEveryTwoSeconds();
    void waitsNeverEndEarly_data();
    void waitsNeverEndEarly();
};

void TestNotesSaveTiming::steadyTypingIsWrittenAtLeastEveryTwoSeconds()
{
    NotesFixture f;
    f.write("a.md", "start");
    NotesManager m(*f.storage);

    // One edit every 100 ms for 5.5 s: the save pause never ends.
    constexpr qint64 longestWaitMs = NotesManager::saveLongestWaitMs;
    constexpr qint64 pauseMs = NotesManager::saveDelayMs;
    const QTimer *longestWait = modelWait(m, "saveLongestWait");
    QElapsedTimer clock;
    clock.start();
    // Started as soon as the edit that began the longest wait returned, so
    // that it never shows more time than that wait has run.
    QElapsedTimer sinceFirstUnsaved;
    QList<qint64> writes; // when a new text reached the file, ms after the first edit
    QList<qint64> editTimes;
    const auto onDisk = [&] { return f.read(m.currentNote()->filename); };
    QByteArray lastSeen = onDisk();
    int edit = 0;
    int firstUnsaved = 0; // the edit that started the longest wait
    while (clock.elapsed() < 5500 || (writes.size() < 2 && clock.elapsed() < 20000)) {
        if (clock.elapsed() >= edit * 100) {
            const bool waiting = longestWait->isActive();
            editTimes.append(clock.elapsed());
            m.updateContent(QStringLiteral("typing %1").arg(edit));
            ++edit;
            if (!waiting)
                sinceFirstUnsaved.start();
        }
        QTest::qWait(5);
        const QByteArray now = onDisk();
        const qint64 seen = clock.elapsed();
        if (now != lastSeen) {
            lastSeen = now;
            writes.append(seen);
            // What was written is an edit that was really made.
            QVERIFY2(now.startsWith("typing "), now.constData());
            const int written = now.mid(7).toInt();
            QVERIFY(written < edit && written >= firstUnsaved);
            // Never early: either the pause after the last edit was over (a
            // busy machine may hold the edits back), or the longest wait
            // since the first unsaved edit was.
            QVERIFY2(seen >= editTimes.at(written) + pauseMs || seen >= editTimes.at(firstUnsaved) + longestWaitMs,
                     qPrintable(QStringLiteral("edits %1 to %2 written after %3 ms")
                                    .arg(firstUnsaved)
                                    .arg(written)
                                    .arg(seen - editTimes.at(firstUnsaved))));
            firstUnsaved = written + 1;
        } else if (firstUnsaved < edit) {
            // Never late: the longest wait runs from the first unsaved edit,
            // whatever edits came after it. (What is left of it is rounded
            // up to a whole millisecond; a wait that is over but whose end
            // the event loop has yet to deliver has 0 left.)
            const qint64 since = sinceFirstUnsaved.elapsed();
            QVERIFY2(longestWait->isActive(), qPrintable(QStringLiteral("edit %1 waits for nothing").arg(firstUnsaved)));
            const qint64 left = longestWait->remainingTime();
            QVERIFY2(left <= qMax<qint64>(0, longestWaitMs - since + 1),
                     qPrintable(QStringLiteral("edit %1 made %2 ms ago still waits %3 ms")
                                    .arg(firstUnsaved)
                                    .arg(since)
                                    .arg(left)));
        }
    }
    QVERIFY2(writes.size() >= 2, qPrintable(QStringLiteral("%1 writes in %2 ms").arg(writes.size()).arg(clock.elapsed())));
    // After the typing stops, the last edit follows after the ordinary pause.
    const QByteArray last = QStringLiteral("typing %1").arg(edit - 1).toUtf8();
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), last, 5000);
    QVERIFY(m.dirtyIDs().isEmpty());
}

void TestNotesSaveTiming::waitsNeverEndEarly_data()
{
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("trials");
    QTest::newRow("save") << QStringLiteral("save") << int(NotesManager::saveDelayMs) << 8;
    QTest::newRow("rename") << QStringLiteral("rename") << int(NotesManager::renameDelayMs) << 3;
    QTest::newRow("reconcile") << QStringLiteral("reconcile") << int(NotesManager::reconcileDelayMs) << 8;
}

void TestNotesSaveTiming::waitsNeverEndEarly()
{
    QFETCH(QString, wait);
    QFETCH(int, intervalMs);
    QFETCH(int, trials);
    NotesFixture f;
    f.write("Start.md", "Start");
    NotesManager m(*f.storage);

    for (int trial = 0; trial < trials; ++trial) {
        // Each trial starts at another point of the second, as waits that are
        // rounded to a boundary of it end early at some points only.
        QTest::qWait(37 + trial * 61);
        QElapsedTimer clock;
        std::function<bool()> done;
        if (wait == QLatin1String("save")) {
            // The title stays "Start", so no rename moves the file.
            const QByteArray text = QStringLiteral("Start\n%1").arg(trial).toUtf8();
            clock.start(); // before the wait starts, however late this thread runs
            m.updateContent(QString::fromUtf8(text));
            done = [&f, text] { return f.read("Start.md") == text; };
        } else if (wait == QLatin1String("rename")) {
            const QString title = QStringLiteral("Title %1").arg(trial);
            clock.start(); // before the wait starts, however late this thread runs
            m.updateContent(title);
            done = [&m, title] { return m.currentNote()->filename == title + QStringLiteral(".md"); };
        } else {
            const QString name = m.currentNote()->filename;
            const QByteArray outside = QStringLiteral("outside %1").arg(trial).toUtf8();
            clock.start();
            f.write(name, outside);
            done = [&m, outside] { return m.currentNote()->content.toUtf8() == outside; };
        }
        while (!done() && clock.elapsed() < intervalMs + 10000)
            QTest::qWait(1);
        QVERIFY2(done(), qPrintable(QStringLiteral("%1 never happened").arg(wait)));
        const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
        // The clock started before the wait did: a wait that does not end
        // early shows at least its whole interval.
        QVERIFY2(elapsedUs >= intervalMs * 1000,
                 qPrintable(QStringLiteral("%1 wait of %2 ms ended after %3 ms")
                                .arg(wait)
                                .arg(intervalMs)
                                .arg(double(elapsedUs) / 1000.0)));
        // Let the rename and the save settle before the next trial.
        QTest::qWait(50);
        if (wait != QLatin1String("rename"))
            QTRY_VERIFY_WITH_TIMEOUT(m.dirtyIDs().isEmpty(), 5000);
    }
}

QTEST_MAIN(TestNotesSaveTiming)
#include "tst_notessavetiming.moc"
