#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace brindleaf {

class MergeSession;
class ShortenedTextLabel;

// The bar above the merge result: a badge for each source (its letter tile and name, its path
// or "Pasted text" as its tooltip) and where the result is saved.
class MergeSourcesBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 34;

    explicit MergeSourcesBar(MergeSession& session, QWidget* parent = nullptr);
    void refresh();

private:
    struct Badge {
        QWidget* widget = nullptr;
        QLabel* name = nullptr;
    };

    QPointer<MergeSession> m_session;
    Badge m_badges[3];
    ShortenedTextLabel* m_location = nullptr;
};

// A side's letter on a rounded square of its colour.
class MergeLetterTile : public QWidget {
public:
    MergeLetterTile(QChar letter, QColor colour, QWidget* parent = nullptr);
    QChar letter() const noexcept { return m_letter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar m_letter;
    QColor m_colour;
};

}  // namespace brindleaf
