#pragma once

#include <QListView>

namespace brindleaf {

class ByteSession;

// The rows of a byte comparison, sixteen bytes each: a list with uniform rows over the session's
// listed rows, painted straight from the comparison, so two 32 MiB files cost no widget or text
// per row. The current row is tinted and scrolled to the centre when it changes.
class ByteListView : public QListView {
    Q_OBJECT

public:
    static constexpr int kOffsetWidth = 90;
    static constexpr int kSideMinimumWidth = 454;
    static constexpr int kInset = 8;

    explicit ByteListView(ByteSession& session, QWidget* parent = nullptr);

    // Re-reads the rows listed (a new comparison, Only Differences turned on or off).
    void refresh();
    int rowHeight() const;
    // The least width of one side's columns: 454, or more where the font needs it.
    int sideMinimumWidth() const;
    // The width of one side's columns in a row `width` wide.
    int sideWidth(int width) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scrollToCurrent();

    ByteSession* m_session;
};

}  // namespace brindleaf
