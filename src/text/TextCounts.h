#pragma once

#include <QString>
#include <QStringView>

// The footer's counts of a note's text.
class TextCounts
{
public:
    // User-perceived characters (extended grapheme clusters): a family emoji
    // made of several scalars counts as one.
    static qsizetype characters(QStringView text);
    // Words by the word boundaries of the user's current locale: every
    // segment the ICU word iterator tags as a word (letters, numbers, kana,
    // ideographs); punctuation and white space count as nothing.
    static qsizetype words(QStringView text);

    // "<n> characters" and "<n> words": a plain decimal integer, no grouping.
    static QString charactersLabel(qsizetype count);
    static QString wordsLabel(qsizetype count);
};
