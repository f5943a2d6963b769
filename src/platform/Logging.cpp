/*
 * Defines the two logging categories that Logging.h declares, under their full names.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcSuggestions, "com.vellomar.app.suggestions")
Q_LOGGING_CATEGORY(lcNotes, "com.vellomar.app.notes")
