#pragma once

#include "suggestions/SuggestionMode.h"

#include <QString>

#include <functional>

// The editor's text view as its host describes it on each update: the text
// (a two-way binding to the editor's content) and the settings it is shown
// with. The coordinator keeps the latest one (see
// DocumentTextViewCoordinator::update).
struct DocumentTextView {
    QString text;                                   // the binding's current value
    std::function<void(const QString &)> setText;   // writes the binding
    // Around a change of the text made in place: `lendText` right before
    // it, when every copy of the text held outside the text view must be
    // let go (a change of a text still shared copies the whole note);
    // `returnText` right after it with the new text, which the binding
    // holds again at once. The change itself still comes through setText.
    std::function<void()> lendText;
    std::function<void(const QString &)> returnText;
    QString bodyFontName;
    double bodyFontSize = 17;
    bool autocompleteEnabled = false;
    SuggestionMode suggestionMode = SuggestionMode::calm;
    bool markdownRendering = true;

    // Typeface name, "-", the size with a fractional part (17 is "17.0"),
    // "-md:" and "true" or "false".
    QString styleKey() const;
};
