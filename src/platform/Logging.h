#pragma once

#include <QLoggingCategory>

// Diagnostic entries of the suggestion engine.
Q_DECLARE_LOGGING_CATEGORY(lcSuggestions)
