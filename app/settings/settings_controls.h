#pragma once

#include <optional>
#include <string_view>

#include <QString>
#include <nlohmann/json.hpp>

class QCheckBox;
class QComboBox;
class QWidget;

namespace brindleaf {

// The settings window's controls, each bound to one key of `AppDefaults::shared()`. A control
// writes only when the user changes it (`activated`, `clicked`); `show…` set it without writing.
namespace SettingsControls {

QComboBox* picker(QWidget* parent, const char* objectName);
// Choosing a row stores its data as a text, an integer or a real number.
void bindStringPicker(QComboBox* picker, std::string_view key);
void bindIntegerPicker(QComboBox* picker, std::string_view key);
void bindDoublePicker(QComboBox* picker, std::string_view key);

// Selects the row holding `value`; a value of no row selects none and shows the value itself.
void showString(QComboBox* picker, const std::string& value);
// An integer stored under the key, else `fallback`.
void showInteger(QComboBox* picker, const std::optional<nlohmann::json>& stored, long long fallback);
void showDouble(QComboBox* picker, double value);

QCheckBox* toggle(QWidget* parent, const QString& title, const char* objectName, std::string_view key);
void showToggle(QCheckBox* toggle, bool on);

}  // namespace SettingsControls

}  // namespace brindleaf
