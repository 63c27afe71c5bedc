#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QDialog>

#include "core/folders/folder_item.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace brindleaf {

// What the modification date dialog says and where its picker starts.
struct FolderDateRequest {
    std::string message{};
    std::string information{};
    FolderDate start{};
    bool operator==(const FolderDateRequest&) const = default;
};

// The date picked, and whether everything inside chosen folders gets it too.
struct FolderDateChoice {
    FolderDate date{};
    bool includingContents = false;
    bool operator==(const FolderDateChoice&) const = default;
};

// The question before items on one side get a new modification date: the texts, a picker to the
// second in local time, the contents checkbox (off) and "Set Date" beside "Cancel".
class FolderDatesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPickerWidth = 280;

    explicit FolderDatesDialog(const FolderDateRequest& request, QWidget* parent = nullptr);

    FolderDateChoice choice() const;
    QDateTimeEdit* picker() const noexcept { return m_picker; }
    QCheckBox* contents() const noexcept { return m_contents; }
    QPushButton* setButton() const noexcept { return m_set; }

    // Shows the dialog application-modal over `window`; the choice, none when cancelled or closed.
    static QCoro::Task<std::optional<FolderDateChoice>> ask(QWidget* window, FolderDateRequest request);

private:
    QDateTimeEdit* m_picker = nullptr;
    QCheckBox* m_contents = nullptr;
    QPushButton* m_set = nullptr;
};

}  // namespace brindleaf
