#pragma once

#include <string_view>

#include <QWidget>

class QLabel;
class QPushButton;

namespace brindleaf {

// What a window shows in place of its list when there is nothing to list or it cannot be read: a
// large muted symbol, a title, a description and, where the window offers a way on, a button,
// centred. The texts are plain (a description may quote git or a file name). The labels and the
// button are named after the view ("…Title", "…Description", "…Button").
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(const char* objectName, std::string_view symbol, const QString& title = {},
                   QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // An empty description is hidden.
    void setDescription(const QString& description);
    QString title() const;
    QString description() const;

    // The button under the texts, made on first use; a view that never asks for it has none.
    QPushButton* button();

    // The accent tint of a drag that would be taken.
    void setTinted(bool tinted);
    bool isTinted() const { return m_tinted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_button = nullptr;
    bool m_tinted = false;
};

}  // namespace brindleaf
