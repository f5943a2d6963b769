#pragma once

#include <QString>
#include <QTextFormat>

// Our own text attributes, as QTextFormat user properties.
namespace TextAttributes {

// Ghost-text characters: a bool property, true.
constexpr int VelloGhost = QTextFormat::UserProperty + 0x5647; // 'VG'
// The text of a styled link: the link's target as written (a QString).
constexpr int VelloLink = QTextFormat::UserProperty + 0x564C; // 'VL'

inline const QString velloGhostName = QStringLiteral("VelloGhost");
inline const QString velloLinkName = QStringLiteral("VelloLink");

} // namespace TextAttributes
