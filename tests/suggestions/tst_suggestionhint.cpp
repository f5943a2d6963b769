#include "suggestions/SuggestionHint.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestSuggestionHint : public QObject
{
    Q_OBJECT
private slots:
    void sharedInstanceStartsEmpty()
    {
        SuggestionHint &hint = SuggestionHint::shared();
        QCOMPARE(&hint, &SuggestionHint::shared());
        QSignalSpy changed(&hint, &SuggestionHint::textChanged);
        QVERIFY(!hint.text().has_value());
        QTest::qWait(50);
        QVERIFY(!hint.text().has_value());
        QCOMPARE(changed.count(), 0);
    }

    void clearsTwoSecondsAfterShow()
    {
        SuggestionHint hint;
        QSignalSpy changed(&hint, &SuggestionHint::textChanged);
        QElapsedTimer clock;
        clock.start();
        hint.show(QStringLiteral("No suggestion"));
        QCOMPARE(hint.text(), std::optional<QString>(QStringLiteral("No suggestion")));
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!hint.text().has_value(), 5000);
        QVERIFY2(clock.elapsed() >= 1990, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(changed.count(), 2);
    }

    // A second call one second after the first shows its message at once and
    // restarts the two seconds; the same message again tells nobody.
    void laterCallRestartsTheDelay_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("changesAfterSecond");
        QTest::newRow("other message") << "Suggestions appear at the end of a line." << 2;
        QTest::newRow("same message") << "No suggestion" << 1;
    }
    void laterCallRestartsTheDelay()
    {
        QFETCH(QString, second);
        QFETCH(int, changesAfterSecond);
        SuggestionHint hint;
        QSignalSpy changed(&hint, &SuggestionHint::textChanged);
        hint.show(QStringLiteral("No suggestion"));
        // A second passes without events, so the first call's two seconds
        // cannot end before the second call, however busy the machine is.
        QTest::qSleep(1000);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        hint.show(second);
        QCOMPARE(hint.text(), std::optional<QString>(second));
        QCOMPARE(changed.count(), changesAfterSecond);
        // Past the first call's two seconds: still showing.
        while (sinceSecond.elapsed() < 1500) {
            QCOMPARE(hint.text(), std::optional<QString>(second));
            QTest::qWait(10);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!hint.text().has_value(), 5000);
        QVERIFY2(sinceSecond.elapsed() >= 1990, qPrintable(QString::number(sinceSecond.elapsed())));
        QCOMPARE(changed.count(), changesAfterSecond + 1);
    }
};

QTEST_GUILESS_MAIN(TestSuggestionHint)
#include "tst_suggestionhint.moc"
