#include "text/RelativeTime.h"

#include <QLocale>
#include <QTest>

class TestRelativeTime : public QObject
{
    Q_OBJECT
private slots:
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
        QTest::newRow("months") << qint64(-95 * 86400) << "3 months ago";
        QTest::newRow("years") << qint64(-800 * 86400) << "2 years ago";
        QTest::newRow("future") << qint64(2 * 3600 + 5) << "in 2 hours";
    }

    void largestWholeUnit()
    {
        QFETCH(qint64, offsetSeconds);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QCOMPARE(RelativeTime::text(now.addSecs(offsetSeconds), now), text);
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
        QCOMPARE(RelativeTime::text(now.addSecs(-2), now), QStringLiteral("vor 2 Sekunden"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

QTEST_GUILESS_MAIN(TestRelativeTime)
#include "tst_relativetime.moc"
