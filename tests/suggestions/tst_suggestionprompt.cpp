/*
 * Table-driven Qt tests that pin the behaviour of the suggestion prompt helpers and of
 * SuggestionMode. Each `_data` slot fills rows that QTest feeds, one by one, into the slot of the
 * same name without the suffix, which calls a single function and compares its result. The tests
 * follow a suggestion's path: the gates decide from the text and caret whether to ask at all,
 * build turns the draft into a prompt, and clean filters the model's raw answer using the sentence
 * cut, the word splitters and the echo check.
 */
#include "suggestions/SuggestionMode.h"
#include "suggestions/SuggestionPrompt.h"

#include <QTest>

using namespace SuggestionPrompt;

// QFETCH and QTest::addColumn can carry only registered metatypes, so these three types must be
// declared before any column uses them.
Q_DECLARE_METATYPE(SuggestionGate)
Q_DECLARE_METATYPE(SuggestionMode)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Turns one of the Latin-1 reason constants into the same skip gate that automaticGate returns, so
// rows compare against the exact reason text.
SuggestionGate skip(const char *reason)
{
    return SuggestionGate::skip(QString::fromLatin1(reason));
}

// A family emoji: one character of five scalars (eight UTF-16 units).
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

} // namespace

class TestSuggestionPrompt : public QObject
{
    Q_OBJECT
private slots:
    // SuggestionMode has exactly three cases in a fixed order, and each raw value round-trips
    // through fromRawValue and equals the id.
    void modeRawValues()
    {
        QCOMPARE(SuggestionMode::allCases().size(), size_t(3));
        QCOMPARE(SuggestionMode::allCases()[0], SuggestionMode::eager);
        QCOMPARE(SuggestionMode::allCases()[1], SuggestionMode::calm);
        QCOMPARE(SuggestionMode::allCases()[2], SuggestionMode::manual);
        for (SuggestionMode mode : SuggestionMode::allCases()) {
            QCOMPARE(SuggestionMode::fromRawValue(mode.rawValue()), std::optional<SuggestionMode>(mode));
            QCOMPARE(mode.id(), mode.rawValue());
        }
        QCOMPARE(SuggestionMode(SuggestionMode::eager).rawValue(), QStringLiteral("eager"));
        QCOMPARE(SuggestionMode(SuggestionMode::manual).rawValue(), QStringLiteral("manual"));
        // Exact, case-sensitive raw values; the setting's reader falls back to calm.
        for (const char *other : {"Calm", "EAGER", " eager", "", "off"}) {
            // fromRawValue matches case-sensitively with no trimming, so "Calm" and " eager" give
            // no value, while fromSetting maps any such unknown text, the empty string included,
            // to calm.
            QVERIFY2(!SuggestionMode::fromRawValue(QString::fromLatin1(other)).has_value(), other);
            QCOMPARE(SuggestionMode::fromSetting(QString::fromLatin1(other)), SuggestionMode::calm);
        }
        QCOMPARE(SuggestionMode::fromSetting(QStringLiteral("eager")), SuggestionMode::eager);
        QCOMPARE(SuggestionMode::fromSetting(QStringLiteral("manual")), SuggestionMode::manual);
        QCOMPARE(SuggestionMode::fromSetting(QStringLiteral("calm")), SuggestionMode::calm);
        // Distinct hashes for two modes let them serve apart as keys in hashed containers.
        QVERIFY(qHash(SuggestionMode(SuggestionMode::eager)) != qHash(SuggestionMode(SuggestionMode::manual)));
    }

    // A caret is at a paragraph's end when only spaces and tabs lie between it and a line feed, a
    // carriage return, U+2029 or the end of text. U+2028 and a no-break space count as content.
    // Any caret outside 0 to the text's size gives false, but caret 0 in empty text gives true.
    void paragraphEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("expected");
        QTest::newRow("end of text") << "abc" << 3 << true;
        QTest::newRow("between letters") << "abc" << 1 << false;
        QTest::newRow("spaces, tab, line feed") << "ab  \t\ncd" << 2 << true;
        QTest::newRow("spaces to the end") << "ab   " << 2 << true;
        QTest::newRow("carriage return") << "ab\r\ncd" << 2 << true;
        // Caret 3 sits between CR and LF and still counts as the end of the paragraph.
        QTest::newRow("inside CRLF") << "ab\r\ncd" << 3 << true;
        QTest::newRow("paragraph separator") << "ab\u2029cd" << 2 << true;
        QTest::newRow("line separator is no break") << "ab\u2028cd" << 2 << false;
        QTest::newRow("no-break space is not passed") << "ab\u00a0\ncd" << 2 << false;
        QTest::newRow("space then letter") << "ab \tx" << 2 << false;
        QTest::newRow("empty text") << "" << 0 << true;
        QTest::newRow("negative caret") << "abc" << -1 << false;
        QTest::newRow("caret beyond text") << "abc" << 4 << false;
    }
    void paragraphEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, expected);
        QCOMPARE(isAtParagraphEnd(text, caret), expected);
    }

    // The caret is after a word boundary when the code point before it is neither a letter nor a
    // number, so an emoji or a full stop qualifies and a digit, a fraction or an ideograph does
    // not. Start of text, empty text and out-of-range carets give false.
    void wordBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty text") << "" << 0 << false;
        QTest::newRow("start of text") << "abc" << 0 << false;
        QTest::newRow("after a letter") << "abc" << 3 << false;
        QTest::newRow("after a space") << "abc " << 4 << true;
        QTest::newRow("after a full stop") << "abc." << 4 << true;
        QTest::newRow("after a digit") << "abc 12" << 6 << false;
        QTest::newRow("after a vulgar fraction (numeric, not alphabetic)") << "x \u00bd" << 3 << false;
        QTest::newRow("after an Arabic-Indic digit") << "x \u0663" << 3 << false;
        QTest::newRow("after a CJK ideograph") << "x \u4e2d" << 3 << false;
        QTest::newRow("after an emoji") << "a\U0001F600" << 3 << true;
        // Caret 2 splits the emoji's surrogate pair, yet the whole code point is judged: the emoji
        // gives true and the mathematical letter in the next row gives false.
        QTest::newRow("inside an emoji's surrogate pair") << "a\U0001F600" << 2 << true;
        QTest::newRow("inside a letter's surrogate pair") << "a\U0001D400" << 2 << false;
        QTest::newRow("between base letter and its mark") << "ae\u0301" << 2 << false;
        // The mark rides on the space, and a space with a mark still counts as a boundary here.
        QTest::newRow("after a space carrying a mark") << "x \u0301" << 3 << true;
        QTest::newRow("caret beyond text") << "abc " << 5 << false;
        QTest::newRow("negative caret") << "abc " << -2 << false;
    }
    void wordBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, expected);
        QCOMPARE(isAfterWordBoundary(text, caret), expected);
    }

    // The rows fix the order of checks: manual mode skips first, even for empty text; then the
    // paragraph end; then the word boundary; then the word count. Calm needs three words in the
    // caret's paragraph and waits 1.0, while eager needs three words anywhere before the caret and
    // waits 0.4.
    void automaticGateTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<SuggestionMode>("mode");
        QTest::addColumn<SuggestionGate>("expected");
        const SuggestionMode eager = SuggestionMode::eager, calm = SuggestionMode::calm, manual = SuggestionMode::manual;
        const SuggestionGate calmDelay = SuggestionGate::delay(1.0), eagerDelay = SuggestionGate::delay(0.4);

        // Empty text is at its paragraph end, so it fails on the word boundary instead.
        QTest::newRow("empty, calm") << "" << 0 << calm << skip(skipInsideWord);
        QTest::newRow("empty, eager") << "" << 0 << eager << skip(skipInsideWord);
        QTest::newRow("empty, manual") << "" << 0 << manual << skip(skipModeOnlyWhenAsked);
        QTest::newRow("right after last letter") << "three small words" << 17 << calm << skip(skipInsideWord);
        QTest::newRow("after a space, calm") << "three small words " << 18 << calm << calmDelay;
        QTest::newRow("after a space, eager") << "three small words " << 18 << eager << eagerDelay;
        QTest::newRow("after a space, manual") << "three small words " << 18 << manual << skip(skipModeOnlyWhenAsked);
        QTest::newRow("after a full stop") << "three small words." << 18 << calm << calmDelay;
        QTest::newRow("not at paragraph end") << "three small words " << 5 << calm << skip(skipNotAtParagraphEnd);
        // Caret 40 is beyond the text, which fails the paragraph check before any other.
        QTest::newRow("caret beyond text") << "three small words " << 40 << eager << skip(skipNotAtParagraphEnd);
        // Caret 18 opens an empty line: eager counts the three words before it across lines, while
        // calm sees an empty paragraph.
        QTest::newRow("new empty line, eager") << "three small words\n" << 18 << eager << eagerDelay;
        QTest::newRow("new empty line, calm") << "three small words\n" << 18 << calm << skip(skipParagraphUnderThreeWords);
        // "one two " has two words before caret 8, so eager skips for the count before the caret
        // and calm, in the next row, for the paragraph.
        QTest::newRow("two words, eager") << "one two " << 8 << eager << skip(skipUnderThreeWordsBeforeCaret);
        QTest::newRow("two words, calm") << "one two " << 8 << calm << skip(skipParagraphUnderThreeWords);
        QTest::newRow("short last paragraph, calm") << "a first long para\nab cd " << 24 << calm << skip(skipParagraphUnderThreeWords);
        QTest::newRow("short last paragraph, eager") << "a first long para\nab cd " << 24 << eager << eagerDelay;
        QTest::newRow("words over lines, eager") << "one\ntwo\nthree " << 14 << eager << eagerDelay;
        QTest::newRow("words over lines, calm") << "one\ntwo\nthree " << 14 << calm << skip(skipParagraphUnderThreeWords);
        // The caret's paragraph reaches past the caret, up to its line break.
        QTest::newRow("caret before a line break, calm") << "one two three \nnext" << 14 << calm << calmDelay;
        QTest::newRow("words after caret count, calm") << "one. two three\n" << 4 << calm << skip(skipNotAtParagraphEnd);
        // Caret 14 lies between CR and LF, so the paragraph is still "one two three". In the next
        // row, caret 15 starts a new, empty paragraph.
        QTest::newRow("inside CRLF, calm") << "one two three\r\n" << 14 << calm << calmDelay;
        QTest::newRow("after CRLF, calm") << "one two three\r\n" << 15 << calm << skip(skipParagraphUnderThreeWords);
        // No-break and ideographic spaces split words, while the commas in the next row do not,
        // leaving one word.
        QTest::newRow("no-break spaces separate words") << "one\u00a0two\u3000three " << 14 << eager << eagerDelay;
        QTest::newRow("punctuation joins words") << "one,two,three " << 14 << eager << skip(skipUnderThreeWordsBeforeCaret);
        QTest::newRow("line separator stays in paragraph") << "one\u2028two three " << 14 << calm << calmDelay;
        QTest::newRow("paragraph separator ends paragraph") << "one\u2029two three " << 14 << calm << skip(skipParagraphUnderThreeWords);
    }
    void automaticGateTable()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(SuggestionMode, mode);
        QFETCH(SuggestionGate, expected);
        QCOMPARE(automaticGate(text, caret, mode), expected);
    }

    // A manual request needs only the paragraph end and the word boundary, with no word count and
    // no mode, so "hi " is enough.
    void manualGate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("expected");
        QTest::newRow("after a space") << "three small words " << 18 << true;
        QTest::newRow("one word and space (no word count)") << "hi " << 3 << true;
        QTest::newRow("empty text") << "" << 0 << false;
        QTest::newRow("inside a word") << "abc" << 3 << false;
        QTest::newRow("mid paragraph") << "abc def " << 4 << false;
    }
    void manualGate()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, expected);
        QCOMPARE(allowsManualRequest(text, caret), expected);
    }

    // The header is a fixed ASCII prefix of 208 UTF-8 bytes and nine line feeds, opening a system
    // turn and ending with an assistant turn whose think block is already closed.
    void headerIsFixed()
    {
        const QByteArray bytes = header().toUtf8();
        QCOMPARE(bytes.size(), 208);
        QVERIFY(bytes.startsWith("<|im_start|>system\nYou are a writer."));
        QVERIFY(bytes.endsWith("<|im_start|>assistant\n<think>\n\n</think>\n\n"));
        QCOMPARE(bytes.count('\n'), 9);
        for (char c : bytes)
            QVERIFY(uchar(c) < 0x80);
    }

    // build keeps the draft's last 600 characters, each emoji sequence or base-plus-mark counting
    // as one, then drops trailing spaces and tabs after the last line feed and records whether it
    // dropped any. Line feeds, no-break spaces and a space carrying a mark stay.
    void buildTail_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("dropped");
        // 100 x plus 600 a: the window keeps exactly the 600 a.
        const QString a700 = QString(100, u'x') + QString(600, u'a');
        QTest::newRow("short draft") << "Hello" << "Hello" << false;
        QTest::newRow("empty draft") << "" << "" << false;
        QTest::newRow("two trailing spaces") << "Hello  " << "Hello" << true;
        QTest::newRow("trailing tab and space") << "Hello\t " << "Hello" << true;
        QTest::newRow("line feed stays") << "Hello\n" << "Hello\n" << false;
        QTest::newRow("spaces before a line feed stay") << "Hello \n" << "Hello \n" << false;
        QTest::newRow("spaces after a line feed go") << "Hello\n \t" << "Hello\n" << true;
        QTest::newRow("no-break space stays") << "Hello\u00a0" << "Hello\u00a0" << false;
        QTest::newRow("space carrying a mark stays") << "Hello \u0301" << "Hello \u0301" << false;
        QTest::newRow("700 characters") << a700 << QString(600, u'a') << false;
        // Characters, not UTF-16 units: a cut by units would split these.
        QTest::newRow("emoji at the 600 limit") << "x" + family + QString(599, u'a') << family + QString(599, u'a') << false;
        QString accents;
        for (int i = 0; i < 600; ++i)
            accents += QStringLiteral("e\u0301");
        QTest::newRow("600 combining sequences") << "zz" + accents << accents << false;
        // 10 b, 598 a and two spaces make 610 characters. The last 600 are the a's and both
        // spaces, so the spaces take part in the limit before they are dropped, and no b survives.
        QTest::newRow("limit counts dropped spaces") << QString(10, u'b') + QString(598, u'a') + "  "
                                                     << QString(598, u'a') << true;
    }
    void buildTail()
    {
        QFETCH(QString, draft);
        QFETCH(QString, context);
        QFETCH(bool, dropped);
        const Built built = build(draft);
        QCOMPARE(built.context, context);
        QCOMPARE(built.droppedTrailingSpace, dropped);
        QCOMPARE(built.prompt, header() + context);
    }

    // clean's steps, as the rows fix them: drop one leading space only when build dropped one; cut
    // at the first line break; keep at most 120 characters; trim trailing spaces and tabs; reject
    // any think or im marker; reject text with no letter or digit; cut after the first sentence;
    // reject an echo of the context. A rejection gives no value.
    void cleaning_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        const auto is = [](const QString &s) { return std::optional<QString>(s); };
        // 26 pieces of "abcd " make 130 characters, with a space at every fifth place.
        QString letters130;
        while (letters130.size() < 130)
            letters130 += QStringLiteral("abcd ");

        QTest::newRow("leading space dropped") << " word" << "" << true << is("word");
        QTest::newRow("leading space kept") << " word" << "" << false << is(" word");
        QTest::newRow("only one space dropped") << "  word" << "" << true << is(" word");
        QTest::newRow("leading tab kept") << "\tword" << "" << true << is("\tword");
        QTest::newRow("space with mark is no space") << " \u0301word" << "" << true << is(" \u0301word");
        QTest::newRow("line feed cut") << "goes on.\nNext" << "" << false << is("goes on.");
        QTest::newRow("CRLF cut") << "goes on.\r\nNext" << "" << false << is("goes on.");
        QTest::newRow("CR cut") << "goes on\rNext" << "" << false << is("goes on");
        QTest::newRow("line separator not cut") << "goes\u2028on" << "" << false << is("goes\u2028on");
        // The 120-character cut ends on the space at index 119, which the trim then removes,
        // leaving left(119).
        QTest::newRow("130 letters and spaces") << letters130 << "" << false << is(letters130.left(119));
        QTest::newRow("120 limit keeps an emoji whole") << QString(119, u'a') + family + "bcd" << "" << false
                                                        << is(QString(119, u'a') + family);
        QTest::newRow("trailing spaces and tabs") << "word \t " << "" << false << is("word");
        QTest::newRow("think marker") << "fine <think>" << "" << false << none;
        QTest::newRow("closing think marker") << "ok </think> yes" << "" << false << none;
        QTest::newRow("im marker") << "ok<|im_end|>" << "" << false << none;
        // The marker lies after the line break, which removes it before the marker check runs.
        QTest::newRow("marker after the line break is cut first") << "fine words\n<|im_end|>" << "" << false << is("fine words");
        QTest::newRow("only punctuation") << "..." << "" << false << none;
        QTest::newRow("empty") << "" << "" << false << none;
        QTest::newRow("space only, dropped") << " " << "" << true << none;
        // Cutting at the leading line feed leaves nothing, so no value comes back.
        QTest::newRow("line feed first") << "\nwords" << "" << false << none;
        QTest::newRow("digits are readable") << "42" << "" << false << is("42");
        QTest::newRow("sentence cut") << "It was late. We ate. And then" << "" << false << is("It was late. We ate.");
        QTest::newRow("echo of the last words") << "The cat sat on the mat." << "Once the cat sat on the mat" << false << none;
        QTest::newRow("four echoed words pass") << "cat sat on the" << "the cat sat on the mat" << false << is("cat sat on the");
        // The echo test sees the text after the sentence cut.
        QTest::newRow("echo found after the cut") << "One two three four five. Six seven" << "and one two three four five"
                                                  << false << none;
    }
    void cleaning()
    {
        QFETCH(QString, raw);
        QFETCH(QString, context);
        QFETCH(bool, dropped);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(clean(raw, context, dropped), expected);
    }

    // The cut falls after the first '.', '!' or '?' preceded by at least three U+0020 spaces
    // anywhere before it. Tabs and no-break spaces do not count, and neither an ellipsis nor a
    // mark followed by a combining sign counts as a mark.
    void sentenceCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The first full stop has only two spaces before it; the second has four, so the cut falls
        // there.
        QTest::newRow("early marks do not cut") << "It was late. We ate. And then" << "It was late. We ate.";
        QTest::newRow("exclamation") << "one two three four! more" << "one two three four!";
        // Three spaces come before the '?', so the text is cut right after it, dropping the 'x'.
        QTest::newRow("question right after third space") << "a b c ?x" << "a b c ?";
        QTest::newRow("spaces anywhere count") << "a  b c? d" << "a  b c?";
        QTest::newRow("no mark") << "no mark in this text" << "no mark in this text";
        QTest::newRow("ellipsis is no mark") << "a b c d\u2026 e" << "a b c d\u2026 e";
        QTest::newRow("no-break spaces do not count") << "a\u00a0b\u00a0c\u00a0d. e" << "a\u00a0b\u00a0c\u00a0d. e";
        QTest::newRow("tabs do not count") << "a\tb\tc\td. e" << "a\tb\tc\td. e";
        QTest::newRow("mark with a combining sign is no mark") << "a b c .\u0301 d. e" << "a b c .\u0301 d.";
        QTest::newRow("empty") << "" << "";
    }
    void sentenceCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cutAfterFirstSentence(text), expected);
    }

    // alphanumericWords splits on anything but letters, digits and combining marks, keeping each
    // mark with its word, and an emoji splits like punctuation. lowercasedWords gives the same
    // words with full Unicode lower-casing.
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("alphanumeric");
        QTest::addColumn<QStringList>("lowercased");
        QTest::newRow("punctuation separates") << "Hello, World! 42x" << QStringList{"Hello", "World", "42x"}
                                               << QStringList{"hello", "world", "42x"};
        QTest::newRow("apostrophe separates") << "Don't" << QStringList{"Don", "t"} << QStringList{"don", "t"};
        QTest::newRow("combining marks stay") << "Cafe\u0301 ok" << QStringList{"Cafe\u0301", "ok"}
                                              << QStringList{"cafe\u0301", "ok"};
        QTest::newRow("emoji separates") << "x" + family + "y" << QStringList{"x", "y"} << QStringList{"x", "y"};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
        QTest::newRow("only punctuation") << "-- !" << QStringList{} << QStringList{};
        // Full lower-casing: final sigma, and dotted capital I becoming two scalars.
        QTest::newRow("final sigma") << "ΟΔΟΣ ΣΑΣ" << QStringList{"ΟΔΟΣ", "ΣΑΣ"}
                                     << QStringList{"οδος", "σας"};
        // Lower-casing can lengthen a word: U+0130 becomes 'i' plus U+0307.
        QTest::newRow("dotted capital I") << "\u0130stanbul" << QStringList{"\u0130stanbul"}
                                          << QStringList{"i\u0307stanbul"};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, alphanumeric);
        QFETCH(QStringList, lowercased);
        QCOMPARE(alphanumericWords(text), alphanumeric);
        QCOMPARE(lowercasedWords(text), lowercased);
    }

    // The rows treat a match of five or six lowercased words at the very end of the context as an
    // echo, but not a match of four. A match that stops short of the context's end does not count,
    // and neither does output longer than the context.
    void echo_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("expected");
        QTest::newRow("six repeated words") << "The cat sat on the mat." << "the cat sat on the mat" << true;
        // Case and punctuation are ignored: cat, sat, on, the and mat match the context's last
        // five words.
        QTest::newRow("five words, other case and marks") << "CAT, sat - on the MAT" << "a cat sat on the mat!" << true;
        QTest::newRow("four words") << "cat sat on the" << "the cat sat on the" << false;
        QTest::newRow("not the last words") << "the cat sat on the" << "the cat sat on the mat" << false;
        QTest::newRow("context shorter than output") << "one two three four five six" << "four five six" << false;
        QTest::newRow("new words") << "and then we went home" << "the cat sat on the mat" << false;
        // After lower-casing, the capital word and the small one compare equal, making a five-word
        // match.
        QTest::newRow("final sigma against small sigma") << "ένας δύο τρία τέσσερα ΟΔΟΣ" << "ένας δύο τρία τέσσερα οδος" << true;
    }
    void echo()
    {
        QFETCH(QString, output);
        QFETCH(QString, context);
        QFETCH(bool, expected);
        QCOMPARE(echoesContext(output, context), expected);
    }
};

QTEST_GUILESS_MAIN(TestSuggestionPrompt)
#include "tst_suggestionprompt.moc"
