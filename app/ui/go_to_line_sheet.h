#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "app/comparison/comparison_session.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace brindleaf {

// Asks for a line number and moves the focused pane's caret there. Opens with the caret's line.
class GoToLineSheet : public QDialog {
    Q_OBJECT

public:
    explicit GoToLineSheet(ComparisonSession& session, QWidget* parent = nullptr);

    // The field's whole number: an optional sign and digits, spaces around allowed; none for
    // anything else or a number outside 64 bits.
    static std::optional<std::int64_t> parseLine(const QString& text);

    QLineEdit* field() const noexcept { return m_field; }
    QLabel* caption() const noexcept { return m_caption; }
    QPushButton* goButton() const noexcept { return m_go; }
    // Beeps and stays open without a line; else closes and asks the session to go there.
    void go();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<ComparisonSession> m_session;
    QLineEdit* m_field = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_go = nullptr;
};

}  // namespace brindleaf
