#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

class QMimeData;
class QWidget;

class QDropEvent;

namespace brindleaf {

// The local files of a drag, each with its name's bytes exactly as the URL carries them (a
// name that is not UTF-8 would not survive a round trip through QString).
std::vector<std::filesystem::path> droppedFilePaths(const QMimeData& data);

// What a drag over a target carries: its local files, and its URLs for a session that reads them
// itself.
struct FileDrag {
    std::vector<std::filesystem::path> paths;
    QList<QUrl> urls;
};

// Makes a widget take files dragged from a file manager. A drag carrying local files (and that
// the widget's predicate takes, where it refuses some) is accepted and highlights the widget
// until it leaves or drops; the drop goes to the widget's handler. The widget paints the
// highlight from `isTargeted()`; it is repainted whenever that changes.
class FileDropTarget : public QObject {
    Q_OBJECT

public:
    // True when the drag is taken: the drop was used, or the drag would be.
    using Handler = std::function<bool(const FileDrag&)>;

    // Owned by `widget`, which now accepts drops; its own drag handlers are no longer called.
    FileDropTarget(QWidget* widget, Handler onDrop);

    // Which drags with local files the widget takes; every one by default.
    void setAccepts(Handler accepts);
    // Takes drags over `other` as well, for a child that would otherwise take them itself (a
    // list's viewport); the highlight stays the widget's.
    void alsoOver(QWidget* other);
    // Called after the highlight changed, for a widget that shows it beyond its own painting.
    void setOnTargetedChanged(std::function<void(bool)> changed);

    bool isTargeted() const noexcept { return m_targeted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drag's files, when the widget takes it.
    std::optional<FileDrag> taken(const QMimeData* data) const;
    void setTargeted(bool targeted);
    static void takeAsCopy(QDropEvent& event);

    QWidget* m_widget;
    Handler m_onDrop;
    Handler m_accepts;
    std::function<void(bool)> m_targetedChanged;
    bool m_targeted = false;
};

}  // namespace brindleaf
