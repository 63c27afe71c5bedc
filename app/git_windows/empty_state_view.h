#pragma once

#include <string>
#include <string_view>

#include <QWidget>

class QLabel;

namespace brindleaf {

// What a list shows in its place when there is nothing to list or it cannot be read: a large
// muted symbol, a title and a description, centred. The texts are plain (a description may quote
// git or a file name).
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(const char* objectName, std::string_view symbol, const QString& title, QWidget* parent = nullptr);

    void setDescription(const QString& description);
    QString title() const;
    QString description() const;

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
};

}  // namespace brindleaf
