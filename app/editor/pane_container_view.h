#pragma once

#include <QPointer>
#include <QWidget>

namespace brindleaf {

// Frames one side of the editor: an optional header strip on top, the pane's scroll view below it
// (always 46 points down, with or without a header) and an optional placeholder over the scroll
// view while the side has no text. Lays out its children by hand.
class PaneContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 46;

    explicit PaneContainerView(QWidget* scrollView, QWidget* parent = nullptr);

    QWidget* scrollView() const noexcept { return m_scrollView; }
    QWidget* headerView() const noexcept { return m_header; }
    QWidget* placeholderView() const noexcept { return m_placeholder; }
    // The previous view is removed and deleted.
    void setHeaderView(QWidget* view);
    void setPlaceholderView(QWidget* view);

    // Only stored; the pane that changes it also shows or hides the installed placeholder.
    bool isPlaceholderVisible() const noexcept { return m_isPlaceholderVisible; }
    void setPlaceholderVisible(bool visible) noexcept { m_isPlaceholderVisible = visible; }

    void layoutChildren();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_placeholder;
    bool m_isPlaceholderVisible = true;
};

}  // namespace brindleaf
