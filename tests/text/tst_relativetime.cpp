/*
 * Tests RelativeTime's wording and its next-change time against a fixed now, so results never
 * depend on the clock. Past and future dates both count whole units, truncated, and nextChange
 * must name the exact millisecond the wording flips.
 */
#include "text/RelativeTime.h"

#include <QLocale>
#include <QTest>

class TestRelativeTime : public QObject
{
    Q_OBJECT
private slots:
    // Expected strings are US English, so the default locale is fixed before any row runs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void largestWholeUnit_data()
    {
        QTest::addColumn<qint64>("offsetSeconds"); // date minus now
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "now";
        QTest::newRow("seconds") << qint64(-42) << "42 seconds ago";
        QTest::newRow("minutes, truncated") << qint64(-(5 * 60 + 59)) << "5 minutes ago";
        QTest::newRow("hours") << qint64(-3 * 3600) << "3 hours ago";
        QTest::newRow("one day") << qint64(-86400 - 10) << "yesterday";
        QTest::newRow("weeks") << qint64(-15 * 86400) << "2 weeks ago";
        // The rows fit 30-day months and 365-day years: 95 days give 3 months and 800 days give 2
        // years.
        QTest::newRow("months") << qint64(-95 * 86400) << "3 months ago";
        QTest::newRow("years") << qint64(-800 * 86400) << "2 years ago";
        // Future offsets read "in ..."; the five extra seconds are truncated away.
        QTest::newRow("future") << qint64(2 * 3600 + 5) << "in 2 hours";
    }

    void largestWholeUnit()
    {
        QFETCH(qint64, offsetSeconds);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QCOMPARE(RelativeTime::text(now.addSecs(offsetSeconds), now), text);
    }

    // The moment the text next changes: the text reads the same up to the
    // millisecond before it, and otherwise at it.
    void nextChange_data()
    {
        QTest::addColumn<qint64>("offsetMs"); // date minus now
        QTest::addColumn<qint64>("changesInMs");
        // At 0 ms the date reads "now"; 1000 ms later it is a full second old and the wording
        // changes.
        QTest::newRow("now") << qint64(0) << qint64(1000);
        // The date is 500 ms ahead, under a second, so it reads "now" until it is a full second
        // past: 500 + 1000 = 1500 ms.
        QTest::newRow("half a second ahead reads as now") << qint64(500) << qint64(1500);
        QTest::newRow("42.3 seconds ago") << qint64(-42'300) << qint64(700);
        QTest::newRow("59.9 seconds ago: minutes next") << qint64(-59'900) << qint64(100);
        // At 5 min 20 s, 40 s more reach 6 minutes.
        QTest::newRow("5 minutes 20 seconds ago") << qint64(-(5 * 60 + 20) * 1000) << qint64(40'000);
        QTest::newRow("3 hours ago, on the hour") << qint64(-3 * 3'600'000) << qint64(3'600'000);
        // 86,400,000 − 10,000 ms more brings the date to two full days back, where "yesterday"
        // gives way.
        QTest::newRow("yesterday") << qint64(-(86'400'000 + 10'000)) << qint64(86'400'000 - 10'000);
        QTest::newRow("4 weeks ago: months before 5 weeks")
            << qint64(-29 * 86'400'000LL) << qint64(86'400'000);
        QTest::newRow("11 months ago: a year before 12 months")
            << qint64(-364 * 86'400'000LL) << qint64(86'400'000);
        // 800 + 295 = 1,095 days, three 365-day years, when the text turns to 3 years.
        QTest::newRow("2 years ago") << qint64(-800 * 86'400'000LL) << qint64(295 * 86'400'000LL);
        // Counting down, "in 2 hours" holds until less than 2 hours remain: 7,205,000 − 5,001 =
        // 7,199,999 ms.
        QTest::newRow("in 2 hours 5 seconds") << qint64((2 * 3600 + 5) * 1000) << qint64(5001);
        QTest::newRow("in 1 minute: seconds next") << qint64(60'000) << qint64(1);
        // 501 ms later 999 ms remain, under a second, so the text becomes "now".
        QTest::newRow("in 1.5 seconds") << qint64(1500) << qint64(501);
    }

    void nextChange()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(qint64, changesInMs);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        const QDateTime date = now.addMSecs(offsetMs);
        const QDateTime next = RelativeTime::nextChange(date, now);
        QCOMPARE(now.msecsTo(next), changesInMs);
        QCOMPARE(RelativeTime::text(date, next.addMSecs(-1)), RelativeTime::text(date, now));
        // The new text is printed if it failed to change.
        QVERIFY2(RelativeTime::text(date, next) != RelativeTime::text(date, now),
                 qPrintable(RelativeTime::text(date, next)));
    }

    void singularInASessionWithoutLanguage()
    {
        // A session without LANG runs in the C locale; one second is still
        // singular there.
        QLocale::setDefault(QLocale::c());
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QCOMPARE(RelativeTime::text(now.addSecs(-1), now), QStringLiteral("1 second ago"));
        QCOMPARE(RelativeTime::text(now.addSecs(-2), now), QStringLiteral("2 seconds ago"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Plural forms and word order follow the default locale, here German.
        QCOMPARE(RelativeTime::text(now.addSecs(-2), now), QStringLiteral("vor 2 Sekunden"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

QTEST_GUILESS_MAIN(TestRelativeTime)
#include "tst_relativetime.moc"
