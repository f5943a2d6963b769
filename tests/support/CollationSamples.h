#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>

// Text for tests of locale-aware search: pieces that collate in unusual
// ways in one locale or another, and random texts made of them.
namespace CollationSamples {

// Locales whose collations have contractions ("aa", "ch"), prefix rules
// (Japanese length marks), expansions (ß), shifted punctuation (Thai) or
// dotless i, and the root collation ("C").
inline QStringList locales()
{
    return {u"C"_qs,     u"en_US"_qs, u"da_DK"_qs, u"cs_CZ"_qs, u"sk_SK"_qs,
            u"ja_JP"_qs, u"th_TH"_qs, u"de_DE"_qs, u"tr_TR"_qs, u"zh_CN"_qs};
}

// One data row per locale of locales(), in a column "locale".
inline void addLocaleRows()
{
    QTest::addColumn<QString>("locale");
    for (const QString &name : locales())
        QTest::newRow(qPrintable(name)) << name;
}

// Pieces of text that collate in unusual ways in one locale or another:
// accents precomposed and decomposed, expansions, ligatures, contractions
// and prefix rules of several languages, ignorable and variable characters,
// supplementary characters and emoji sequences.
inline const QStringList &pieces()
{
    static const QStringList list = {
    u"garden"_qs, u"Garden"_qs, u"e"_qs, u"é"_qs, u"e\u0301"_qs, u"\u0301"_qs, u"\u0323"_qs, u"a\u0323\u030A"_qs,
    u"ß"_qs, u"ss"_qs, u"SS"_qs, u"ﬁ"_qs, u"fi"_qs, u"Ｆｕｌｌ"_qs, u"東京"_qs, u"の"_qs, u"한국어"_qs,
    u"\u1100\u1161\u11A8"_qs, u"👍🏽"_qs, u"👨\u200D👩\u200D👧"_qs, u"🇩🇰"_qs, u"\u0001"_qs, u"\t"_qs, u"\n"_qs,
    u"\u00AD"_qs, u"\u200D"_qs, u"\u200B"_qs, u"aa"_qs, u"Aa"_qs, u"å"_qs, u"ch"_qs, u"CH"_qs, u"c"_qs, u"h"_qs,
    u"カー"_qs, u"ー"_qs, u"かゝ"_qs, u"ภาษาไทย"_qs, u"เก"_qs, u"ı"_qs, u"İ"_qs, u"i"_qs, u"I"_qs, u"-"_qs,
    u", "_qs, u" "_qs, u"."_qs, u"L"_qs, u"4"_qs, u"\uFDD1"_qs, QString(QChar(0xD800)), u"naïve"_qs, u"Ǆ"_qs, u"ŉ"_qs,
    u"ö"_qs, u"o\u0308"_qs, u"ø"_qs, u"x"_qs, u"ḁ"_qs, u"ǖ"_qs, u"ả"_qs, u"lj"_qs, u"ñ"_qs, u"\u0E40"_qs,
    };
    return list;
}

inline QString randomText(QRandomGenerator &rng, int minPieces, int maxPieces)
{
    QString text;
    const int count = minPieces + int(rng.bounded(maxPieces - minPieces + 1));
    for (int i = 0; i < count; ++i)
        text += pieces().at(int(rng.bounded(pieces().size())));
    return text;
}

// A stretch of text cut at random code units (so it may split a pair of
// surrogates, a contraction or a combining sequence).
inline QString randomSlice(QRandomGenerator &rng, const QString &text)
{
    if (text.isEmpty())
        return text;
    const int from = int(rng.bounded(text.size()));
    const int length = 1 + int(rng.bounded(qMin<qsizetype>(8, text.size() - from)));
    return text.mid(from, length);
}

} // namespace CollationSamples
