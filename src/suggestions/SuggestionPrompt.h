#pragma once

#include "suggestions/SuggestionGate.h"
#include "suggestions/SuggestionMode.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of writing suggestions that need no model: when one may be asked
// for, the prompt handed to the model, and the cleaning of its raw output.
// Pure functions, safe on any thread.
//
// Units: the gates take the editor's text with UTF-16 offsets for the caret.
// build() and clean() count user-perceived characters (extended grapheme
// clusters). A character is a letter when its first scalar is Alphabetic, a
// number when its first scalar has any numeric type, white space when its first
// scalar is White_Space (ICU properties).
namespace SuggestionPrompt {

// The prepared prompt of one request.
struct Built
{
    QString prompt;                    // header followed by context
    QString context;                   // at most 600 characters of the draft, trailing spaces/tabs removed
    bool droppedTrailingSpace = false; // at least one trailing space or tab was removed

    friend bool operator==(const Built &, const Built &) = default;
};

// The fixed chat-style header in front of every prompt (208 ASCII bytes).
QString header();

// Longest tail of the draft that goes into the prompt, in characters.
inline constexpr int contextLimit = 600;
// Longest continuation kept, in characters.
inline constexpr int outputLimit = 120;

// Skip reasons of automaticGate().
inline constexpr char skipModeOnlyWhenAsked[] = "mode: only when asked";
inline constexpr char skipNotAtParagraphEnd[] = "caret not at a paragraph end";
inline constexpr char skipInsideWord[] = "inside a word";
inline constexpr char skipParagraphUnderThreeWords[] = "paragraph under 3 words";
inline constexpr char skipUnderThreeWordsBeforeCaret[] = "under 3 words before the caret";

// May an automatic suggestion follow this edit, and after what delay?
SuggestionGate automaticGate(const QString &text, qsizetype caret, SuggestionMode mode);
// May the user ask for a suggestion here? (Any mode.)
bool allowsManualRequest(const QString &text, qsizetype caret);
// Only spaces and tabs stand between the caret and the next line break
// ("\n", "\r", U+2029) or the end of the text.
bool isAtParagraphEnd(const QString &text, qsizetype caret);
// The character just before the caret is neither a letter nor a number.
bool isAfterWordBoundary(const QString &text, qsizetype caret);

// The prompt for a continuation of textBeforeCaret.
Built build(const QString &textBeforeCaret);
// The raw model output made showable, or none when it must not be shown.
std::optional<QString> clean(const QString &raw, const QString &context, bool droppedTrailingSpace);
// The text up to and including the first ".", "!" or "?" that follows at least
// three spaces; the whole text when there is none.
QString cutAfterFirstSentence(const QString &text);
// Maximal runs of letters and numbers.
QStringList alphanumericWords(const QString &text);
// alphanumericWords() of the text lower-cased with the full Unicode mapping (root locale).
QStringList lowercasedWords(const QString &text);
// The output (5 or more words) only repeats the last words of the context.
bool echoesContext(const QString &output, const QString &context);

} // namespace SuggestionPrompt
