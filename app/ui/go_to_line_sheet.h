#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brindleaf {

// Asks for a line number and moves the focused pane's caret there. Opens with the caret's line.
class GoToLineSheet : public QDialog {
    Q_OBJECT

public:
    // The focused pane as the sheet describes it, and what going there does.
    struct Target {
        std::int64_t lineCount = 1;
        std::string paneName;  // "left": "In the left pane, which has 12 lines."
        std::optional<std::int64_t> caretLine;
        std::function<void(std::int64_t line)> go;
        std::function<void()> beep;
    };

    explicit GoToLineSheet(Target target, QWidget* parent = nullptr);

    // The field's whole number: an optional sign and digits, spaces around allowed; none for
    // anything else or a number outside 64 bits.
    static std::optional<std::int64_t> parseLine(const QString& text);

    QLineEdit* field() const noexcept { return m_field; }
    QLabel* caption() const noexcept { return m_caption; }
    QPushButton* goButton() const noexcept { return m_go; }
    // Beeps and stays open without a line; else closes and goes there.
    void go();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Target m_target;
    QLineEdit* m_field = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_go = nullptr;
};

}  // namespace brindleaf
