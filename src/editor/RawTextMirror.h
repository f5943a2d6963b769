#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTextDocument;

// The note's text exactly as the note holds it, kept in step with the
// editor's document.
//
// A QTextDocument splits its text into blocks at "\n", "\r\n", "\r", U+2029
// (and the two frame marks U+FDD0/U+FDD1) and forgets which terminator each
// block had, so its own text cannot give the note back byte for byte. The
// mirror remembers each block's terminator and patches its copy of the text
// on every change of the document: the note's bytes stay as they are until
// the user edits, and a line break the user types gets the note's own line
// ending (its first terminator; "\n" for a note without one). Everything
// inside a block (U+00A0, U+2028, tabs) is the document's own text.
class RawTextMirror
{
public:
    enum Terminator : std::uint8_t { LF, CRLF, CR, ParagraphSeparator, FrameStart, FrameEnd };

    // Takes the note's text as just given to the document (which must hold
    // it as QTextDocument::setPlainText does).
    void reset(const QString &raw, const QTextDocument &document);
    // The part of the document that really changed: its position and the
    // length of its new text.
    struct Change {
        int position = 0;
        int length = 0;
        bool changed = true; // false: the text is what it was
    };
    // The document changed (QTextDocument::contentsChange); gives what
    // really changed within the reported range. `beforeChange` runs once,
    // right before the text is changed (never for a change of formats
    // alone): whoever shares the text lets go of it then, so that the
    // change is made in place instead of in a copy of the whole note.
    Change apply(const QTextDocument &document, int position, int charsRemoved, int charsAdded,
                 const std::function<void()> &beforeChange = {});

    const QString &text() const { return m_raw; }
    QString newline() const { return terminatorText(m_default); }
    // The offset in the note's text of a document position.
    int rawPosition(const QTextDocument &document, int documentPosition) const;
    // The document position of an offset in the note's text; an offset
    // between the two characters of "\r\n" gives the line's end.
    int documentPosition(int rawPosition) const;

    static QString terminatorText(Terminator t);

private:
    int extraBefore(int blockNumber) const; // extra UTF-16 units of the terminators before it
    void rebuild(const QTextDocument &document);
    void keepBreaksApart(const QTextDocument &document, int fromBlock, int toBlock);

    QString m_raw;
    std::vector<Terminator> m_terminators; // one per block; the last block's is unused
    Terminator m_default = LF;
};
