/*
 * Builds the pickers and check boxes of the settings tabs and ties them to keys of the shared
 * store. User signals carry a row's data or a check state into the store; the show functions go
 * the other way, from a stored value to the control, with signals blocked. Picker rows must be
 * added, with their data, before a value is shown.
 */
#include "app/settings/settings_controls.h"

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include "app/shell/app_defaults.h"

namespace brindleaf::SettingsControls {
namespace {

template <typename Write>
void bind(QComboBox* picker, Write write) {
    QObject::connect(picker, &QComboBox::activated, picker, [picker, write](int index) {
        if (index >= 0) write(picker->itemData(index));
    });
}

// Index -1 clears the selection, and the placeholder then shows the unlisted value; a listed one
// clears that text again.
void select(QComboBox* picker, int index, const QString& unlisted) {
    const QSignalBlocker blocker(picker);
    picker->setPlaceholderText(index < 0 ? unlisted : QString());
    picker->setCurrentIndex(index);
}

}  // namespace

QComboBox* picker(QWidget* parent, const char* objectName) {
    auto* picker = new QComboBox(parent);
    picker->setObjectName(objectName);
    return picker;
}

void bindStringPicker(QComboBox* picker, std::string_view key) {
    // The lambda outlives this call, so it owns a copy of the key; a string_view could dangle.
    bind(picker, [key = std::string(key)](const QVariant& data) {
        AppDefaults::shared().setString(key, data.toString().toStdString());
    });
}

void bindIntegerPicker(QComboBox* picker, std::string_view key) {
    bind(picker, [key = std::string(key)](const QVariant& data) {
        AppDefaults::shared().setValue(key, static_cast<long long>(data.toLongLong()));
    });
}

void bindDoublePicker(QComboBox* picker, std::string_view key) {
    bind(picker,
         [key = std::string(key)](const QVariant& data) { AppDefaults::shared().setDouble(key, data.toDouble()); });
}

void showString(QComboBox* picker, const std::string& value) {
    const QString text = QString::fromStdString(value);
    select(picker, picker->findData(text), text);
}

void showInteger(QComboBox* picker, const std::optional<nlohmann::json>& stored, long long fallback) {
    // A missing value, or one of another type such as 4.0 or a text, gives the fallback.
    const long long value = stored && stored->is_number_integer() ? stored->get<long long>() : fallback;
    int index = -1;
    for (int row = 0; row < picker->count(); ++row) {
        if (picker->itemData(row).toLongLong() == value) index = row;
    }
    select(picker, index, QString::number(value));
}

void showDouble(QComboBox* picker, double value) {
    int index = -1;
    for (int row = 0; row < picker->count(); ++row) {
        // Equality is exact, so a row's data must be the very double stored; of equal rows the
        // last wins.
        if (picker->itemData(row).toDouble() == value) index = row;
    }
    select(picker, index, QString::number(value));
}

QCheckBox* toggle(QWidget* parent, const QString& title, const char* objectName, std::string_view key) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(objectName);
    QObject::connect(toggle, &QCheckBox::clicked, toggle,
                     [key = std::string(key)](bool on) { AppDefaults::shared().setBool(key, on); });
    return toggle;
}

void showToggle(QCheckBox* toggle, bool on) {
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
}

}  // namespace brindleaf::SettingsControls
