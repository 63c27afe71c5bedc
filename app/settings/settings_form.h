#pragma once

#include <QString>
#include <QWidget>

class QFormLayout;
class QVBoxLayout;

namespace brindleaf {

// A tab of the settings window: a column of grouped sections, each with an optional header above
// and an optional footer note below. Its controls show the store's values whenever the tab is
// shown and whenever a key changes, and write a change at once; showing a value never writes it.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // Reads every control's value from `AppDefaults::shared()` without writing anything.
    virtual void refresh() = 0;

protected:
    // Adds a section and returns its rows.
    QFormLayout* addSection(const QString& header, const QString& footer = {});
    // Called by the tab's constructor once its controls exist.
    void finishForm();
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_column;
};

}  // namespace brindleaf
