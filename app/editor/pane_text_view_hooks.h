#pragma once

#include <QList>
#include <QUrl>

class QPainter;
class QRectF;

namespace brindleaf {

// What a text view asks of whoever shows a text with it (a comparison pane, the merge result
// editor), so that the view knows nothing of its owner. Every answer has a default that suits a
// plain editor, so an owner overrides only what it adds. Painting is in document coordinates.
class PaneTextViewHooks {
public:
    virtual ~PaneTextViewHooks() = default;

    // Whether the text is shown yet: a long text is measured before it can be drawn or edited.
    virtual bool isTextReady() const { return true; }
    // Drawn behind the text (backgrounds of lines and ranges) and over it (markers, invisibles).
    virtual void drawBehindText(QPainter& painter, const QRectF& area) {
        (void)painter;
        (void)area;
    }
    virtual void drawOverText(QPainter& painter, const QRectF& area) {
        (void)painter;
        (void)area;
    }
    // A left press at `contentY` (document coordinates) that the owner takes before the view does,
    // such as a click on a fold marker; true when it took it.
    virtual bool takesClick(double contentY) {
        (void)contentY;
        return false;
    }
    // Files dropped on the view; they never become text.
    virtual void didReceiveDroppedFiles(const QList<QUrl>& files) { (void)files; }
    virtual void didGainFocus() {}
    // Whole steps of a Ctrl+wheel, positive to zoom in; an owner without zoom ignores them.
    virtual void zoom(int steps) { (void)steps; }
};

}  // namespace brindleaf
