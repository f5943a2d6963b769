#pragma once

#include <QRandomGenerator>
#include <QString>

// Long Markdown made from a seed, so that a test reads the same bytes on
// every machine. A document mixes what real notes hold: headings of every
// level (and "####", which is no heading), nested and ordered lists, quotes,
// code fences and tables, links (accepted and refused targets), bold,
// italic, strikethrough and code spans, long paragraphs, runs of blank
// lines, very long lines without a blank, many short lines, and the odd
// block whose lines end in "\r\n". Text is Latin script with a few accented
// letters, so every font the tests rely on has each character.
class MarkdownGenerator
{
public:
    explicit MarkdownGenerator(quint32 seed);

    // Whole blocks, each ending with a line feed, until the text holds at
    // least `characters` UTF-16 code units.
    QString document(qsizetype characters);

private:
    QString word();
    QString words(int count);
    QString inlineRun();
    // A line of prose: words with inline runs mixed in.
    QString prose(int wordCount);
    QString block();
    QString list(bool ordered);
    int between(int low, int high); // inclusive

    QRandomGenerator m_random;
};
