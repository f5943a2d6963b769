/*
 * Checks TextCounts against a table of strings, where each row gives an expected character count
 * and an expected word count. Characters are counted as the user sees them, so a joined emoji, a
 * flag pair or a letter with a combining accent counts as one. The counts slot runs once per row
 * supplied by counts_data, and labels checks the formatted strings separately.
 */
#include "text/TextCounts.h"

#include <QTest>

class TestTextCounts : public QObject
{
    Q_OBJECT
private slots:
    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<qsizetype>("words");
        QTest::newRow("empty") << QString() << qsizetype(0) << qsizetype(0);
        QTest::newRow("family emoji") << QStringLiteral("👨‍👩‍👧‍👦") << qsizetype(1) << qsizetype(0);
        QTest::newRow("flag") << QStringLiteral("🇫🇷") << qsizetype(1) << qsizetype(0);
        // Five code units (e, accent, t, e, accent) make three characters and a single word.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301te\u0301") << qsizetype(3) << qsizetype(1);
        // All fifteen characters, including dash, newline and tab, are counted, yet none forms a
        // word.
        QTest::newRow("punctuation and spaces") << QStringLiteral(" ... !? — \n\t-- ") << qsizetype(15) << qsizetype(0);
        QTest::newRow("markdown") << QStringLiteral("# Hello, *world*!\n- one 2 three") << qsizetype(31)
                                  << qsizetype(5);
        // The apostrophe keeps "don't" whole and the point keeps "3.14" whole, giving three words.
        QTest::newRow("contraction and number") << QStringLiteral("don't stop 3.14") << qsizetype(15) << qsizetype(3);
        // The CR LF pair is one character, so three rather than four.
        QTest::newRow("crlf is one character") << QStringLiteral("a\r\nb") << qsizetype(3) << qsizetype(2);
    }

    void counts()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, characters);
        QFETCH(qsizetype, words);
        QCOMPARE(TextCounts::characters(text), characters);
        QCOMPARE(TextCounts::words(text), words);
    }

    void labels()
    {
        // Labels keep "characters" for a count of 1 and add no digit grouping.
        QCOMPARE(TextCounts::charactersLabel(1), QStringLiteral("1 characters"));
        QCOMPARE(TextCounts::wordsLabel(1234567), QStringLiteral("1234567 words"));
    }
};

QTEST_GUILESS_MAIN(TestTextCounts)
#include "tst_textcounts.moc"
