/*
 * Checks that the editor's two custom character-format keys lie in Qt's user property range and
 * differ, and that one QTextCharFormat carries a bool and a string under them.
 */
#include "editor/TextAttributes.h"

#include <QTest>
#include <QTextCharFormat>

class TestTextAttributes : public QObject
{
    Q_OBJECT

private slots:
    void attributeKeysAreDistinctUserProperties()
    {
        QVERIFY(TextAttributes::VelloGhost >= QTextFormat::UserProperty);
        QVERIFY(TextAttributes::VelloLink >= QTextFormat::UserProperty);
        // If the keys were equal, the second setProperty would overwrite the first and the reads
        // below would fail.
        QVERIFY(TextAttributes::VelloGhost != TextAttributes::VelloLink);
        QTextCharFormat f;
        f.setProperty(TextAttributes::VelloGhost, true);
        f.setProperty(TextAttributes::VelloLink, QStringLiteral("example.com"));
        QCOMPARE(f.boolProperty(TextAttributes::VelloGhost), true);
        QCOMPARE(f.stringProperty(TextAttributes::VelloLink), QStringLiteral("example.com"));
    }
};

QTEST_MAIN(TestTextAttributes)
#include "tst_textattributes.moc"
