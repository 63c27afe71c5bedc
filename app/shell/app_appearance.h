#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QObject>
#include <QPalette>
#include <QVariant>
#include <QtDBus/QDBusVariant>

namespace brindleaf {

// The look chosen in the settings, stored as text under "AppAppearance".
enum class AppAppearance { system, light, dark };

namespace AppAppearances {

inline constexpr std::string_view kSettingKey = "AppAppearance";

// In the order the settings window lists them.
inline constexpr std::array<AppAppearance, 3> allCases = {AppAppearance::system, AppAppearance::light,
                                                          AppAppearance::dark};

std::string_view rawValue(AppAppearance appearance) noexcept;
// Only the three exact raw values make a case.
std::optional<AppAppearance> fromRawValue(std::string_view raw) noexcept;

// The saved choice in `AppDefaults::shared()`; `system` when the setting is missing or holds
// anything else.
AppAppearance saved();

// The two palettes the application paints with, over the Fusion style.
enum class Look { light, dark };

// What a choice looks like. `systemScheme` is the desktop portal's colour scheme
// (0 no preference, 1 prefers dark, 2 prefers light), absent without a portal; the system
// look is light unless the desktop prefers dark.
Look look(AppAppearance appearance, std::optional<std::uint32_t> systemScheme) noexcept;
QPalette palette(Look look);

// The desktop portal's colour scheme: asked once, then kept up to date by `followSystemScheme`;
// absent when there is no portal.
std::optional<std::uint32_t> systemColorScheme();
// Listens to the portal's SettingChanged, so that windows following the system switch live.
void followSystemScheme();
// A colour-scheme change of the desktop (namespace, key and value as the portal sends them);
// re-applies the look when it concerns the colour scheme.
void systemSettingChanged(const QString& settingNamespace, const QString& key, const QVariant& value);

// Makes the application look as `saved()` says (main thread, with a QApplication). Called at launch
// and after every change of the settings, so it changes nothing when the look is already right;
// returns whether it changed the look.
bool applySaved();

}  // namespace AppAppearances

// Receives the desktop portal's SettingChanged signal.
class SystemSchemeListener : public QObject {
    Q_OBJECT

public slots:
    void settingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);
};

}  // namespace brindleaf
