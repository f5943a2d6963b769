#include "platform/widgets/SystemDesktop.h"
#include "support/OpenerScript.h"

#include <QTest>
#include <QUrl>

// Revealing files on the session's desktop. The tests run without a session
// bus, so no file manager answers and the folder goes to the opener.
class TestSystemDesktop : public QObject
{
    Q_OBJECT
private slots:
    void withoutAFileManagerTheOpenerDecides_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("the folder opened") << 0 << true;
        QTest::newRow("nothing opens folders") << 3 << false;
    }

    void withoutAFileManagerTheOpenerDecides()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        OpenerScript opener(exitCode);
        QList<bool> answers;
        {
            SystemDesktop desktop(opener.program());
            desktop.revealFiles({QStringLiteral("/home/a/Notes/Plan.md")}, [&](bool ok) { answers << ok; });
            QVERIFY(answers.isEmpty()); // told later, never while the call runs
        }
        // The answer arrives even though the desktop that asked is gone.
        QTRY_COMPARE(answers, QList<bool>{opened});
        QCOMPARE(opener.runs(), QList<QStringList>{{QStringLiteral("file:///home/a/Notes")}});
    }
};

QTEST_GUILESS_MAIN(TestSystemDesktop)
#include "tst_systemdesktop.moc"
