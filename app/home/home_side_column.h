#pragma once

#include <QPalette>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class QHideEvent;
class QTimer;

namespace brindleaf {

class HomeSession;

// The home view's side column: the saved sessions and the recent items, which open on a click,
// with the recent list's Clear link. Follows the session's lists; the view tells it when the look
// changes.
class HomeSideColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    // How often the recent list's relative dates are told again while the column is shown.
    static constexpr int kDateRefreshMilliseconds = 30'000;

    // `parent` is the view, whose look the column's texts and rows take.
    HomeSideColumn(HomeSession* session, QWidget* parent);

    // The background, one step from the view's, and the colour of the empty list's text.
    void updateColours();
    // Builds the rows again, in the view's current colours.
    void rebuildRows();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The view's palette: the column's own holds its background instead of the view's.
    QPalette viewPalette() const;
    void rebuildRecent();
    // Only the date texts of the recent rows, so the list keeps its selection and scroll position.
    void refreshRecentDates();
    void rebuildSaved();

    HomeSession* m_session;
    QWidget* m_savedBox = nullptr;
    QWidget* m_savedDivider = nullptr;
    QListWidget* m_savedList = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLabel* m_emptyRecent = nullptr;
    QListWidget* m_recentList = nullptr;
    QTimer* m_dateRefresh = nullptr;
};

}  // namespace brindleaf
