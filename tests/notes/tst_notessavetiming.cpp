#include "NotesFixture.h"

#include <QElapsedTimer>

// When the model's waits end: the save pause, its longest wait under steady
// typing, the rename pause and the reconciliation pause. A wait may end a
// little late, never early.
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
    constexpr qint64 longestWaitMs = 2000;
    constexpr qint64 slackMs = 1000; // a busy machine may deliver late
    QElapsedTimer clock;
    clock.start();
    QList<qint64> writes; // when a new text reached the file, ms after the first edit
    QList<qint64> editTimes;
    QByteArray onDisk = f.read("a.md");
    int edit = 0;
    while (clock.elapsed() < 5500) {
        if (clock.elapsed() >= edit * 100) {
            editTimes.append(clock.elapsed());
            m.updateContent(QStringLiteral("typing %1").arg(edit));
            ++edit;
        }
        QTest::qWait(5);
        const QByteArray now = f.read("a.md");
        if (now != onDisk) {
            onDisk = now;
            writes.append(clock.elapsed());
            // What was written is an edit that was really made, and no older
            // than the longest wait.
            QVERIFY2(now.startsWith("typing "), now.constData());
            const int written = now.mid(7).toInt();
            QVERIFY(written < edit);
            QVERIFY2(clock.elapsed() - editTimes.at(written) <= longestWaitMs + slackMs,
                     qPrintable(QStringLiteral("edit %1 written after %2 ms")
                                    .arg(written)
                                    .arg(clock.elapsed() - editTimes.at(written))));
        }
    }
    QVERIFY2(writes.size() >= 2, qPrintable(QStringLiteral("%1 writes in 5.5 s").arg(writes.size())));
    QVERIFY2(writes.first() >= longestWaitMs - 5 && writes.first() <= longestWaitMs + slackMs,
             qPrintable(QStringLiteral("first write after %1 ms").arg(writes.first())));
    for (int i = 1; i < writes.size(); ++i)
        QVERIFY2(writes.at(i) - writes.at(i - 1) <= longestWaitMs + slackMs,
                 qPrintable(QStringLiteral("writes %1 ms apart").arg(writes.at(i) - writes.at(i - 1))));
    // After the typing stops, the last edit follows after the ordinary pause.
    const QByteArray last = QStringLiteral("typing %1").arg(edit - 1).toUtf8();
    QTRY_COMPARE_WITH_TIMEOUT(f.read("a.md"), last, 2000);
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
            m.updateContent(QString::fromUtf8(text));
            clock.start();
            done = [&f, text] { return f.read("Start.md") == text; };
        } else if (wait == QLatin1String("rename")) {
            const QString title = QStringLiteral("Title %1").arg(trial);
            m.updateContent(title);
            clock.start();
            done = [&m, title] { return m.currentNote()->filename == title + QStringLiteral(".md"); };
        } else {
            const QString name = m.currentNote()->filename;
            const QByteArray outside = QStringLiteral("outside %1").arg(trial).toUtf8();
            clock.start();
            f.write(name, outside);
            done = [&m, outside] { return m.currentNote()->content.toUtf8() == outside; };
        }
        while (!done() && clock.elapsed() < intervalMs + 3000)
            QTest::qWait(1);
        QVERIFY2(done(), qPrintable(QStringLiteral("%1 never happened").arg(wait)));
        const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
        // Up to 2 ms of the wait may have passed before the clock started.
        QVERIFY2(elapsedUs >= intervalMs * 1000 - 2000,
                 qPrintable(QStringLiteral("%1 wait of %2 ms ended after %3 ms")
                                .arg(wait)
                                .arg(intervalMs)
                                .arg(double(elapsedUs) / 1000.0)));
        // Let the rename and the save settle before the next trial.
        QTest::qWait(50);
        if (wait != QLatin1String("rename"))
            QTRY_VERIFY_WITH_TIMEOUT(m.dirtyIDs().isEmpty(), 3000);
    }
}

QTEST_MAIN(TestNotesSaveTiming)
#include "tst_notessavetiming.moc"
