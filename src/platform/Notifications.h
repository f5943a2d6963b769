#pragma once

#include <QString>

// Names posted on the NotificationCenter. Menu commands carry no user info.
namespace Notifications {
inline const QString toggleSidebar = QStringLiteral("toggleSidebar");
inline const QString newNote = QStringLiteral("newNote");
inline const QString exportNote = QStringLiteral("exportNote");
inline const QString exportAllNotes = QStringLiteral("exportAllNotes");
inline const QString revealNote = QStringLiteral("revealNote");
inline const QString trashNote = QStringLiteral("trashNote");
inline const QString showSidebarAndSearch = QStringLiteral("showSidebarAndSearch");
inline const QString focusNoteSearch = QStringLiteral("focusNoteSearch");
inline const QString suggestContinuation = QStringLiteral("suggestContinuation");
inline const QString willChangeNotesFolder = QStringLiteral("willChangeNotesFolder");
inline const QString notesFolderChanged = QStringLiteral("notesFolderChanged");
// User-info key of notesFolderChanged: a QVariantMap from old to new file name.
inline const QString renamedKey = QStringLiteral("renamed");
} // namespace Notifications
