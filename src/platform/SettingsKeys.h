#pragma once

#include <QString>

// The settings keys and the defaults every reader declares for them.
namespace SettingsKeys {
inline const QString appearanceMode = QStringLiteral("appearanceMode");
inline const QString glassTransparency = QStringLiteral("glassTransparency");
inline const QString backdropBlur = QStringLiteral("backdropBlur");
inline const QString liquidGlass = QStringLiteral("liquidGlass");
inline const QString fontName = QStringLiteral("fontName");
inline const QString fontSize = QStringLiteral("fontSize");
inline const QString markdownRendering = QStringLiteral("markdownRendering");
inline const QString autocompleteEnabled = QStringLiteral("autocompleteEnabled");
inline const QString suggestionMode = QStringLiteral("suggestionMode");
inline const QString notesFolderPath = QStringLiteral("notesFolderPath");
inline const QString notesFolderDocumentsRefused = QStringLiteral("notesFolderDocumentsRefused");
inline const QString sidebarVisible = QStringLiteral("sidebarVisible");
inline const QString sidebarSort = QStringLiteral("sidebarSort");
inline const QString didAdoptReadableNames = QStringLiteral("didAdoptReadableNames");
inline const QString didSizeFirstWindow = QStringLiteral("didSizeFirstWindow");
inline const QString didMigrateContainer = QStringLiteral("didMigrateContainer");
} // namespace SettingsKeys

namespace SettingsDefaults {
inline const QString appearanceMode = QStringLiteral("light");
constexpr double glassTransparency = 0.5;
constexpr double backdropBlur = 20;
constexpr bool liquidGlass = true;
inline const QString fontName = QStringLiteral("New York");
constexpr double fontSize = 17;
constexpr bool markdownRendering = true;
constexpr bool autocompleteEnabled = true;
inline const QString suggestionMode = QStringLiteral("calm");
constexpr bool notesFolderDocumentsRefused = false;
constexpr bool sidebarVisible = false;
inline const QString sidebarSort = QStringLiteral("manual");
} // namespace SettingsDefaults
