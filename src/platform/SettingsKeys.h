#pragma once

#include <QString>

#include <limits>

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
// The folder the last export went to; the export panels start there.
inline const QString exportFolder = QStringLiteral("exportFolder");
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

// A stored real: its key, the value a reader takes when the stored value is
// absent or unusable, and the range of values that can be used. Settings
// reads every real through one of these (Settings::real), so no reader ever
// sees a value that is not a number, infinite or out of range.
struct RealSetting {
    QString key;
    double fallback;
    double minimum;
    double maximum;
};

namespace RealSettings {
// The translucency slider's range: 0 is the full tint, 1 none.
inline const RealSetting glassTransparency{SettingsKeys::glassTransparency, SettingsDefaults::glassTransparency, 0, 1};
// A blur radius in points; 0 is no blur. Nothing in the app writes it.
inline const RealSetting backdropBlur{SettingsKeys::backdropBlur, SettingsDefaults::backdropBlur, 0,
                                      std::numeric_limits<double>::max()};
// The text size in points, within the range the Settings stepper and the
// typeface picker's slider offer.
inline const RealSetting fontSize{SettingsKeys::fontSize, SettingsDefaults::fontSize, 11, 28};
} // namespace RealSettings
