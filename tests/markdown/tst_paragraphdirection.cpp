// Which way a paragraph reads: its first strong character among those a
// reader sees.
#include "markdown/ParagraphDirection.h"

#include <QTest>

using MarkdownRenderer::parseParagraph;

class tst_paragraphdirection : public QObject
{
    Q_OBJECT

private slots:
    void firstStrongSeenCharacter_data()
    {
        const QString shalom = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD");      // Hebrew
        const QString marhaba = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627"); // Arabic
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("plainRightToLeft"); // every character counted

        QTest::newRow("English") << u"Hello world\n"_qs << false << false;
        QTest::newRow("Hebrew") << shalom + u"\n"_qs << true << true;
        QTest::newRow("Arabic list item") << u"- "_qs + marhaba << true << true;
        QTest::newRow("Hebrew after digits and blanks") << u"  42 "_qs + shalom << true << true;
        QTest::newRow("English word first") << u"Hi "_qs + shalom << false << false;
        QTest::newRow("no strong character") << u"1234 - 5\n"_qs << false << false;
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("Hebrew heading") << u"## "_qs + shalom << true << true;
        QTest::newRow("bold Hebrew, then English") << u"**"_qs + shalom + u"** and more"_qs << true << true;
        // The page shows "123 shalom": the link's target does not count.
        QTest::newRow("link to digits, then Hebrew")
            << u"[123](https://example.com) "_qs + shalom << true << false;
        QTest::newRow("link with Hebrew text") << u"["_qs + shalom + u"](example.com)"_qs << true << true;
        // A refused link shows as typed, target and all.
        QTest::newRow("refused link, then Hebrew")
            << u"[123](javascript:x) "_qs + shalom << false << false;
        // A code span keeps its backticks and its text.
        QTest::newRow("code span first") << u"`x` "_qs + shalom << false << false;
        // Text inside an isolate does not decide the paragraph.
        QTest::newRow("English isolated in Hebrew")
            << QString(QChar(0x2066)) + u"abc"_qs + QChar(0x2069) + u' ' + shalom << true << true;
    }

    void firstStrongSeenCharacter()
    {
        QFETCH(QString, paragraph);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, plainRightToLeft);
        QCOMPARE(ParagraphDirection::of(paragraph, parseParagraph(paragraph)),
                 rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(ParagraphDirection::ofPlain(paragraph), plainRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_MAIN(tst_paragraphdirection)
#include "tst_paragraphdirection.moc"
