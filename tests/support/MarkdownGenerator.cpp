/*
 * Builds Markdown from one QRandomGenerator seeded once, so the same seed and the same calls give
 * the same text. document() adds block()s, which draw on list(), prose(), words() and inlineRun(),
 * all resting on word() and between(). Any change to how many numbers a step draws, or in what
 * order, changes all later text for that seed.
 */
#include "support/MarkdownGenerator.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// Syllables for made-up words; a few carry accented letters.
const char16_t *const syllables[] = {
    u"ka", u"lo", u"ven", u"mar", u"ti", u"sel", u"dra", u"or", u"num", u"pe", u"qui", u"ster",
    u"ba", u"fe", u"gli", u"hon", u"ju", u"wex", u"yar", u"zo", u"cé", u"mü", u"ßa", u"ñe",
};

const char16_t *const punctuation[] = {u",", u".", u";", u":", u"!", u"?", u" –", u"'s", u"\"", u"(", u")"};

} // namespace

MarkdownGenerator::MarkdownGenerator(quint32 seed) : m_random(seed) {}

int MarkdownGenerator::between(int low, int high)
{
    // bounded(n) gives 0 to n-1, so between(1, 4) is bounded(4) shifted by 1: one of 1, 2, 3 or 4.
    return low + int(m_random.bounded(quint32(high - low + 1)));
}

QString MarkdownGenerator::word()
{
    QString w;
    // One to four syllables, then a capital with odds 1 in 10, a punctuation mark 1 in 13 and a
    // number 1 in 41, each a separate draw.
    const int count = between(1, 4);
    for (int i = 0; i < count; ++i)
        w += QString::fromUtf16(syllables[between(0, int(std::size(syllables)) - 1)]);
    if (between(0, 9) == 0)
        w[0] = w[0].toUpper();
    if (between(0, 12) == 0)
        w += QString::fromUtf16(punctuation[between(0, int(std::size(punctuation)) - 1)]);
    if (between(0, 40) == 0)
        w += QString::number(between(0, 99999));
    return w;
}

QString MarkdownGenerator::words(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << word();
    return out.join(u' ');
}

QString MarkdownGenerator::inlineRun()
{
    // Ten equally likely runs: well-formed marks, links with several schemes, a bold span holding
    // an italic word, and a lone "*" that opens nothing.
    switch (between(0, 9)) {
    case 0: return QStringLiteral("**") + words(between(1, 4)) + QStringLiteral("**");
    case 1: return u'*' + words(between(1, 3)) + u'*';
    case 2: return QStringLiteral("~~") + words(between(1, 3)) + QStringLiteral("~~");
    case 3: return u'[' + words(between(1, 3)) + QStringLiteral("](example.com/") + word() + u')';
    case 4: return u'[' + words(1) + QStringLiteral("](https://") + word() + QStringLiteral(".org/a?b=") + word() + u')';
    case 5: return QStringLiteral("[mail](mailto:") + word() + QStringLiteral("@example.com)");
    case 6: return u'[' + words(1) + QStringLiteral("](ftp://") + word() + QStringLiteral("/f)"); // refused: stays as typed
    case 7: return u'`' + words(between(1, 3)) + u'`';
    case 8: return QStringLiteral("**") + word() + QStringLiteral(" *") + word() + QStringLiteral("* ") + word() + QStringLiteral("**");
    default: return u'*' + word(); // unbalanced marker
    }
}

QString MarkdownGenerator::prose(int wordCount)
{
    QStringList out;
    for (int i = 0; i < wordCount; ++i)
        out << (between(0, 11) == 0 ? inlineRun() : word());
    return out.join(u' ');
}

QString MarkdownGenerator::list(bool ordered)
{
    QString out;
    const int items = between(2, 9);
    int depth = 0;
    // Numbering starts at 1 or, with odds 1 in 4, anywhere from 2 to 120.
    int number = between(0, 3) == 0 ? between(2, 120) : 1;
    for (int i = 0; i < items; ++i) {
        // Nesting moves by at most one level per item and stays between 0 and 3; the first item is
        // always at the top.
        if (i > 0)
            depth = std::clamp(depth + between(-1, 1), 0, 3);
        const QString indent = QString(depth * (between(0, 3) == 0 ? 4 : 2), u' ');
        const QString marker = ordered ? QStringLiteral("%1.").arg(number++)
                                       : QString(QChar(u"-*+"[between(0, 2)]));
        out += indent + marker + (between(0, 8) == 0 ? u'\t' : u' ') + prose(between(2, 60)) + u'\n';
    }
    return out;
}

QString MarkdownGenerator::block()
{
    // Fourteen outcomes: 0 to 10 each have their own block, while 11 to 13 all give the long
    // paragraph, so it comes three times as often as any other.
    switch (between(0, 13)) {
    case 0: return QString(between(1, 3), u'#') + u' ' + prose(between(1, 8)) + u'\n';
    case 1: return QStringLiteral("#### ") + words(between(1, 5)) + u'\n';
    case 2: return list(false);
    case 3: return list(true);
    case 4: {
        QString out;
        for (int i = between(1, 4); i > 0; --i)
            out += QStringLiteral("> ") + prose(between(3, 40)) + u'\n';
        return out;
    }
    case 5: {
        QString out = QStringLiteral("```") + (between(0, 1) ? QStringLiteral("cpp") : QString()) + u'\n';
        for (int i = between(1, 8); i > 0; --i)
            out += QString(between(0, 3) * 4, u' ') + words(between(1, 6)) + QStringLiteral("(**x**);\n");
        return out + QStringLiteral("```\n");
    }
    case 6: {
        QString out;
        for (int i = between(2, 6); i > 0; --i)
            out += QStringLiteral("| ") + word() + QStringLiteral(" | *") + word() + QStringLiteral("* |\n");
        return out;
    }
    case 7: return QString(between(2, 7), u'\n'); // a run of blank lines
    case 8: {
        // A very long line without a blank: a made-up path or a run of letters.
        QString out;
        const int length = between(100, 2500);
        while (out.size() < length)
            out += word().remove(u' ') + (between(0, 1) ? u'/' : u'_');
        return out + u'\n';
    }
    case 9: {
        QString out; // many short lines
        for (int i = between(10, 40); i > 0; --i)
            out += words(between(1, 3)) + u'\n';
        return out;
    }
    case 10: {
        // A paragraph whose lines end in "\r\n".
        QString out;
        for (int i = between(1, 3); i > 0; --i)
            out += prose(between(5, 30)) + QStringLiteral("\r\n");
        return out;
    }
    default: return prose(between(40, 260)) + u'\n'; // a long paragraph
    }
}

QString MarkdownGenerator::document(qsizetype characters)
{
    QString out;
    // Whole blocks only, so the text usually overshoots the request by up to one block.
    while (out.size() < characters)
        out += block();
    return out;
}
