#pragma once

#include <QLoggingCategory>

// Diagnostic entries of the suggestion engine.
Q_DECLARE_LOGGING_CATEGORY(lcSuggestions)
// What happened to notes that could not be saved.
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
