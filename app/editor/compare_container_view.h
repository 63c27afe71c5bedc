#pragma once

#include <string_view>

#include <QPointer>
#include <QWidget>

namespace brindleaf {

class AppDefaults;

// The editor's whole view: left side, gutter, right side and overview bar from left to right, the
// width for the sides split by a ratio that the gutter's splitter changes. Lays out by hand.
class CompareContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGutterWidth = 48;
    static constexpr int kOverviewWidth = 16;
    static constexpr std::string_view kSplitRatioKey = "CompareSplitRatio";
    static constexpr double kMinimumSplitRatio = 0.15;
    static constexpr double kMaximumSplitRatio = 0.85;

    CompareContainerView(QWidget* leftPane, QWidget* gutter, QWidget* rightPane, QWidget* overview,
                         QWidget* parent = nullptr);

    // The stored ratio, 0.5 when there is none or it is not above 0. A ratio outside the
    // splitter's range (written by hand or by an older version) would squeeze a side away for
    // good, so it is brought into the range.
    static double storedSplitRatio(const AppDefaults& defaults);

    double splitRatio() const noexcept { return m_splitRatio; }
    void setSplitRatio(double ratio);

    QWidget* leftPane() const noexcept { return m_left; }
    QWidget* gutter() const noexcept { return m_gutter; }
    QWidget* rightPane() const noexcept { return m_right; }
    QWidget* overview() const noexcept { return m_overview; }

    void layoutChildren();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_gutter;
    QPointer<QWidget> m_right;
    QPointer<QWidget> m_overview;
    double m_splitRatio = 0.5;
};

}  // namespace brindleaf
