#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

// The whole text of one note, held the cheaper way for how it is used.
//
// A note read from its file keeps the file's UTF-8 bytes (without a leading
// byte-order mark, and only once they are known to be valid UTF-8): about
// half the memory of UTF-16 for most writing. The note open in the editor
// holds the editor's QString instead, so a keystroke never encodes or
// decodes the whole note. Both forms are implicitly shared values; copying
// one never copies the text.
//
// Two contents are equal (operator==) when they are the same Unicode text:
// identical code points, or canonically equivalent forms (composed and
// decomposed accents). identical() asks for the same code points exactly.
class NoteContent
{
public:
    NoteContent() = default;
    // Held as UTF-16.
    NoteContent(const QString &text) : m_data(text) {}
    NoteContent(QString &&text) : m_data(std::move(text)) {}
    NoteContent(const char16_t *text) : m_data(QString::fromUtf16(text)) {}

    // Held as the given UTF-8 bytes, which must be valid UTF-8 (without a
    // byte-order mark that is not part of the text); none when they are not.
    static std::optional<NoteContent> fromUtf8(const QByteArray &bytes);
    // The same for bytes already known to be valid.
    static NoteContent fromValidUtf8(const QByteArray &bytes);

    bool isUtf8() const { return std::holds_alternative<QByteArray>(m_data); }
    bool isEmpty() const;

    // The text as UTF-16: shared when held so, else decoded.
    QString toString() const;
    // The text as UTF-8: shared when held so, else encoded.
    QByteArray toUtf8() const;

    // The same text held as UTF-8, when that loses nothing (a QString may
    // hold a lone surrogate, which UTF-8 cannot carry); else unchanged.
    NoteContent compacted() const;

    // The text's first line (see NoteText::firstLine), decoding no more
    // than that line.
    QString firstLine() const;
    // The note's display title (see Note::title); of a very long first line
    // only a bounded prefix is decoded.
    QString title() const;

    // Whether both are copies of the same buffer (then they are identical).
    bool sharesBufferWith(const NoteContent &other) const;

    // The same code points, in either form.
    static bool identical(const NoteContent &a, const NoteContent &b);
    // The same Unicode text: identical, or canonically equivalent.
    friend bool operator==(const NoteContent &a, const NoteContent &b);
    friend bool operator!=(const NoteContent &a, const NoteContent &b) { return !(a == b); }

private:
    std::variant<QString, QByteArray> m_data;
};

// Both forms hold only pointers into the heap, never into the value itself.
Q_DECLARE_TYPEINFO(NoteContent, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(NoteContent)
