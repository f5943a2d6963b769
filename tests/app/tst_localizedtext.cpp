/*
 * Checks locale-aware matching. standardContains ignores case and accents but not punctuation, and
 * an empty query never matches. The Matcher prepares the query once and can take the text's
 * primaryKeys as a prefilter, and every route it offers must agree with standardContains. Also
 * checks that standardCompare orders numbers by value and ignores case, and that
 * caseInsensitiveContains ignores case but keeps accents.
 */
#include "platform/LocalizedText.h"

#include <QTest>

class TestLocalizedText : public QObject
{
    Q_OBJECT
private slots:
    void standardContains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("accent in query") << "Ein Cafe am Markt" << "café" << true;
        QTest::newRow("accent in text") << "Ein Café am Markt" << "CAFE" << true;
        QTest::newRow("decomposed accent in text") << QStringLiteral("Ein Cafe\u0301 am Markt") << "cafe" << true;
        QTest::newRow("case only") << "Morning Pages" << "PAGES" << true;
        // Sharp s matches "ss", so the comparison expands characters rather than mapping one to
        // one.
        QTest::newRow("sharp s") << "Die Straße" << "strasse" << true;
        QTest::newRow("umlaut") << "Überblick" << "uberb" << true;
        QTest::newRow("absent") << "Morning Pages" << "evening" << false;
        // The hyphen is not ignored, so "a-b" does not contain "ab".
        QTest::newRow("punctuation counts") << "a-b" << "ab" << false;
        QTest::newRow("empty query") << "anything" << "" << false;
        QTest::newRow("empty text") << "" << "a" << false;
        QTest::newRow("cjk") << "東京の夜" << "東京" << true;
        // The query is a multi-codepoint emoji sequence, which must match as a whole.
        QTest::newRow("emoji") << QStringLiteral("plan 👨‍👩‍👧 today") << QStringLiteral("👨‍👩‍👧") << true;
    }

    void standardContains()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(LocalizedText::standardContains(text, query), found);
        // Three routes are checked for the same answer: the free function, the matcher on its own,
        // and the matcher given precomputed keys.
        LocalizedText::Matcher matcher(query);
        QCOMPARE(matcher.contains(text), found);
        QCOMPARE(matcher.contains(text, LocalizedText::primaryKeys(text)), found);
        // The same text far from the start, past several checkpoints.
        const QString padded = QStringLiteral("lorem ipsum ").repeated(20) + text;
        QCOMPARE(matcher.contains(padded, LocalizedText::primaryKeys(padded)), found);
    }

    void weightsRuleOutMisses()
    {
        LocalizedText::Matcher matcher(u"garden");
        // -1 means the keys alone rule the query out, so no string search is needed.
        QCOMPARE(matcher.firstCandidate(LocalizedText::primaryKeys(u"the quiet river in winter")), -1);
        // Case and accent are ignored here too, so "GÄRDEN" still gives a candidate at its start.
        QCOMPARE(matcher.firstCandidate(LocalizedText::primaryKeys(u"the GÄRDEN")), 4); // t h e, space
        // A soft hyphen is ignorable: the weights let the text through and
        // the string search decides.
        const QString soft = QStringLiteral("gar\u00ADden");
        QVERIFY(matcher.firstCandidate(LocalizedText::primaryKeys(soft)) >= 0);
        // Whatever the answer is, the keyed route must give the same one as the plain route.
        QCOMPARE(matcher.contains(soft, LocalizedText::primaryKeys(soft)), matcher.contains(soft));
    }

    void standardCompareOrdersNumbersByValue()
    {
        // "2" sorts before "10" by value, and "apple" sorts before "Banana" despite the capital.
        QVERIFY(LocalizedText::standardCompare(u"Note 2"_qs, u"Note 10"_qs) < 0);
        QVERIFY(LocalizedText::standardCompare(u"apple"_qs, u"Banana"_qs) < 0);
        QCOMPARE(LocalizedText::standardCompare(u"Title"_qs, u"title"_qs), 0);
    }

    void caseInsensitiveContainsKeepsAccents()
    {
        // Case is folded, so "mONo" is found in "SF Mono".
        QVERIFY(LocalizedText::caseInsensitiveContains(u"SF Mono", u"mONo"));
        QVERIFY(LocalizedText::caseInsensitiveContains(u"Café Sans", u"CAFÉ"));
        // Accents still count, so "café" is not found in "Cafe Sans".
        QVERIFY(!LocalizedText::caseInsensitiveContains(u"Cafe Sans", u"café"));
    }
};

QTEST_GUILESS_MAIN(TestLocalizedText)
#include "tst_localizedtext.moc"
