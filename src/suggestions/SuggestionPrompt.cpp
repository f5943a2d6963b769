#include "suggestions/SuggestionPrompt.h"

namespace SuggestionPrompt {

QString header()
{
    return QStringLiteral("<|im_start|>system\n"
                          "You are a writer. You write in the same language, voice and style as the draft so far.<|im_end|>\n"
                          "<|im_start|>user\n"
                          "Keep writing your note.<|im_end|>\n"
                          "<|im_start|>assistant\n"
                          "<think>\n"
                          "\n"
                          "</think>\n"
                          "\n");
}

SuggestionGate automaticGate(const QString &, qsizetype, SuggestionMode)
{
    return SuggestionGate::skip(QString::fromLatin1(skipModeOnlyWhenAsked));
}

bool allowsManualRequest(const QString &, qsizetype) { return false; }
bool isAtParagraphEnd(const QString &, qsizetype) { return false; }
bool isAfterWordBoundary(const QString &, qsizetype) { return false; }

Built build(const QString &textBeforeCaret)
{
    return Built{header() + textBeforeCaret, textBeforeCaret, false};
}

std::optional<QString> clean(const QString &, const QString &, bool) { return std::nullopt; }
QString cutAfterFirstSentence(const QString &text) { return text; }
QStringList alphanumericWords(const QString &) { return {}; }
QStringList lowercasedWords(const QString &) { return {}; }
bool echoesContext(const QString &, const QString &) { return false; }

} // namespace SuggestionPrompt
