/*
 * Tests LocalizedText's locale-aware search and ordering: standardContains and Matcher must agree
 * on every query, whether the text is a QString or UTF-8 bytes, and the Matcher's weights built
 * from PrimaryWeightTable must equal ICU's element weights for each locale row CollationSamples
 * adds. The locale tests switch the default QLocale per row and put the previous default back
 * before any QFAIL, because QFAIL returns from the function at once.
 */
#include "text/LocalizedText.h"
#include "text/PrimaryWeightTable.h"
#include "support/CollationSamples.h"

#include <QLocale>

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
        // Matching ignores case and accents in both directions, treats a decomposed accent like
        // the composed one and ß like "ss", yet punctuation is not ignored and an empty query
        // matches nothing.
        QTest::newRow("accent in query") << "Ein Cafe am Markt" << "café" << true;
        QTest::newRow("accent in text") << "Ein Café am Markt" << "CAFE" << true;
        QTest::newRow("decomposed accent in text") << QStringLiteral("Ein Cafe\u0301 am Markt") << "cafe" << true;
        QTest::newRow("case only") << "Morning Pages" << "PAGES" << true;
        QTest::newRow("sharp s") << "Die Straße" << "strasse" << true;
        QTest::newRow("umlaut") << "Überblick" << "uberb" << true;
        QTest::newRow("absent") << "Morning Pages" << "evening" << false;
        QTest::newRow("punctuation counts") << "a-b" << "ab" << false;
        QTest::newRow("empty query") << "anything" << "" << false;
        QTest::newRow("empty text") << "" << "a" << false;
        QTest::newRow("cjk") << "東京の夜" << "東京" << true;
        QTest::newRow("emoji") << QStringLiteral("plan 👨‍👩‍👧 today") << QStringLiteral("👨‍👩‍👧") << true;
    }

    void standardContains()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        // Every row takes four routes: the one-shot function, a Matcher on the QString, the same
        // Matcher on the UTF-8 bytes and the padded text; each must give the row's answer.
        QCOMPARE(LocalizedText::standardContains(text, query), found);
        LocalizedText::Matcher matcher(query);
        QCOMPARE(matcher.contains(text), found);
        QCOMPARE(matcher.contains(QByteArrayView(text.toUtf8())), found);
        // The same text far from the start, past the scan's first look.
        const QString padded = QStringLiteral("lorem ipsum ").repeated(20) + text;
        QCOMPARE(matcher.contains(padded), found);
    }

    void weightsRuleOutMisses()
    {
        LocalizedText::Matcher matcher(u"garden");
        const QVector<quint16> query = matcher.elementWeights(u"garden");
        // Returns the start of the first run of text weights equal to the query's, or -1; primary
        // weights drop case and accents, so "GÄRDEN" still gives a candidate.
        const auto firstCandidate = [&](QStringView text) {
            const QVector<quint16> weights = matcher.weights(text);
            return PrimaryWeightTable::find(weights.constData(), weights.size(), query.constData(), query.size());
        };
        QCOMPARE(firstCandidate(u"the quiet river in winter"), -1);
        QCOMPARE(firstCandidate(u"the GÄRDEN"), 4); // t h e, space
        // A soft hyphen is ignorable: the weights let the text through and
        // the string search decides.
        const QString soft = QStringLiteral("gar\u00ADden");
        QVERIFY(firstCandidate(soft) >= 0);
        // The Matcher must give the one-shot search's answer on the soft-hyphen text, whatever
        // that answer is.
        QCOMPARE(matcher.contains(soft), LocalizedText::standardContains(soft, u"garden"));
    }

    // The weights made on the fly from the table equal those of ICU's element
    // iteration over the whole text, for every piece alone, every pair of
    // pieces (each contraction, prefix rule and combining mark next to every
    // other piece) and random texts.
    void tableWeightsEqualElementWeights_data()
    {
        CollationSamples::addLocaleRows();
    }

    void tableWeightsEqualElementWeights()
    {
        QFETCH(QString, locale);
        // A default-constructed QLocale copies the current default, so before holds what to
        // restore.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QStringList texts;
        const QStringList &pieces = CollationSamples::pieces();
        // Every ordered pair of pieces, so a piece that changes with its neighbour meets each
        // other piece on both sides.
        for (const QString &a : pieces)
            for (const QString &b : pieces)
                texts << a + b;
        // Fixed seed: the 300 random texts are the same on every run, so a failure can be
        // replayed.
        QRandomGenerator rng(3);
        for (int i = 0; i < 300; ++i)
            texts << CollationSamples::randomText(rng, 1, 30);
        // The query "x" does not matter; this matcher only weighs texts.
        const LocalizedText::Matcher matcher(u"x");
        for (const QString &text : texts) {
            const QVector<quint16> expected = matcher.elementWeights(text);
            if (matcher.weights(text) != expected) {
                QLocale::setDefault(before);
                QFAIL(qPrintable(u"weights of \"%1\" differ"_qs.arg(text)));
            }
        }
        QLocale::setDefault(before);
    }

    // Text held as UTF-8 is searched exactly as its decoded text, also when
    // it is not well-formed or begins with U+FEFF.
    void utf8TextSearchedAsDecodedText_data()
    {
        CollationSamples::addLocaleRows();
    }

    void utf8TextSearchedAsDecodedText()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QRandomGenerator rng(5);
        QList<QByteArray> texts = {QByteArray("caf\xC3\xA9 \xFF garden"), QByteArray("gard\xE0\x80\x80" "en"),
                                   QByteArray("\xEF\xBB\xBFgarden"), QByteArray("\xED\xA0\x80 garden caf\xC3"),
                                   QByteArray("x\xEF\xBF\xBEgarden"), QByteArray("garden\0caf\xC3\xA9", 14),
                                   QByteArray("gard\xEF\xBB\xBF" "en garden")};
        // Forty random texts follow the fixed ones, then 600 copies of "lorem ipsum ", 7,200
        // characters, before a random tail, so the bytes route is checked far into the text.
        for (int i = 0; i < 40; ++i)
            texts << CollationSamples::randomText(rng, 1, 30).toUtf8();
        texts << (QStringLiteral("lorem ipsum ").repeated(600) + CollationSamples::randomText(rng, 5, 20)).toUtf8();
        // Characters that collate together over a long stretch.
        texts << (u"garden o"_qs + QStringLiteral("\u0308\u0301").repeated(3000) + u" a"_qs
                  + QStringLiteral("\u0301").repeated(5000) + u" garden café"_qs).toUtf8();
        texts << (u"garden "_qs + QStringLiteral("a").repeated(3000) + u" café garden"_qs).toUtf8();
        // The fixed queries include an ignorable soft hyphen and single letters; 30 random slices
        // of the decoded texts follow.
        QStringList queries = {u"garden"_qs, u"café"_qs, u"e"_qs, u"a"_qs, u"\u00AD"_qs, u"ch"_qs, u"ー"_qs};
        for (int i = 0; i < 30; ++i)
            queries << CollationSamples::randomSlice(rng, LocalizedText::decodeUtf8(texts.at(int(rng.bounded(texts.size())))));
        const LocalizedText::Matcher weigher(u"x");
        for (const QByteArray &bytes : texts) {
            // The bytes route must first weigh each text exactly as its decoded text is weighed,
            // before any search is compared.
            if (weigher.weights(QByteArrayView(bytes))
                != weigher.elementWeights(LocalizedText::decodeUtf8(bytes))) {
                QLocale::setDefault(before);
                QFAIL(qPrintable(u"weights of \"%1\" differ"_qs.arg(LocalizedText::decodeUtf8(bytes).left(80))));
            }
        }
        for (const QString &query : queries) {
            LocalizedText::Matcher matcher(query);
            for (const QByteArray &bytes : texts) {
                const QString decoded = LocalizedText::decodeUtf8(bytes);
                const bool expected = LocalizedText::standardContains(decoded, query);
                // Both the bytes and the decoded string must give standardContains's answer on the
                // decoded text.
                if (matcher.contains(QByteArrayView(bytes)) != expected || matcher.contains(decoded) != expected) {
                    QLocale::setDefault(before);
                    QFAIL(qPrintable(u"query \"%1\" in \"%2\": expected %3"_qs.arg(query, decoded.left(80))
                                         .arg(expected)));
                }
            }
        }
        QLocale::setDefault(before);
    }

    void standardCompareOrdersNumbersByValue()
    {
        // "Note 2" sorts before "Note 10" because digit runs compare by value; "apple" before
        // "Banana" and "Title" equal to "title" show case is ignored.
        QVERIFY(LocalizedText::standardCompare(u"Note 2"_qs, u"Note 10"_qs) < 0);
        QVERIFY(LocalizedText::standardCompare(u"apple"_qs, u"Banana"_qs) < 0);
        QCOMPARE(LocalizedText::standardCompare(u"Title"_qs, u"title"_qs), 0);
    }

    void caseInsensitiveContainsKeepsAccents()
    {
        // Case is folded but accents are kept: "CAFÉ" finds "Café", while "café" does not find
        // "Cafe", unlike standardContains, which ignores accents.
        QVERIFY(LocalizedText::caseInsensitiveContains(u"SF Mono", u"mONo"));
        QVERIFY(LocalizedText::caseInsensitiveContains(u"Café Sans", u"CAFÉ"));
        QVERIFY(!LocalizedText::caseInsensitiveContains(u"Cafe Sans", u"café"));
    }
};

QTEST_GUILESS_MAIN(TestLocalizedText)
#include "tst_localizedtext.moc"
