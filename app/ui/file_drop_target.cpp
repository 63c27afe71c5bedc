#include "app/ui/file_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "core/base/file_url.h"

namespace brindleaf {

std::vector<std::filesystem::path> droppedFilePaths(const QMimeData& data) {
    std::vector<std::filesystem::path> paths;
    if (!data.hasUrls()) return paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        if (std::optional<std::filesystem::path> path = FileUrl::toPath(url.toEncoded().toStdString()))
            paths.push_back(std::move(*path));
    }
    return paths;
}

FileDropTarget::FileDropTarget(QWidget* widget, Handler onDrop)
    : QObject(widget), m_widget(widget), m_onDrop(std::move(onDrop)) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

void FileDropTarget::setAccepts(Handler accepts) {
    m_accepts = std::move(accepts);
}

void FileDropTarget::alsoOver(QWidget* other) {
    other->setAcceptDrops(true);
    other->installEventFilter(this);
}

void FileDropTarget::setOnTargetedChanged(std::function<void(bool)> changed) {
    m_targetedChanged = std::move(changed);
}

std::optional<FileDrag> FileDropTarget::taken(const QMimeData* data) const {
    if (!data) return std::nullopt;
    FileDrag drag{.paths = droppedFilePaths(*data), .urls = data->urls()};
    if (drag.paths.empty() || (m_accepts && !m_accepts(drag))) return std::nullopt;
    return drag;
}

void FileDropTarget::setTargeted(bool targeted) {
    if (m_targeted == targeted) return;
    m_targeted = targeted;
    m_widget->update();
    if (m_targetedChanged) m_targetedChanged(targeted);
}

// A dropped file is only opened, never taken away: the drop answers a copy whatever the source
// proposed, so a file manager never removes the original after a Shift-drag (a move).
void FileDropTarget::takeAsCopy(QDropEvent& event) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

// Installed only on the widget and those it also takes drags over.
bool FileDropTarget::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            const bool takes = taken(enter->mimeData()).has_value();
            if (takes)
                takeAsCopy(*enter);
            else
                enter->ignore();
            setTargeted(takes);
            return true;
        }
        case QEvent::DragMove: {
            // A drag's data stays as it entered: the answer given then holds while it moves.
            auto* move = static_cast<QDragMoveEvent*>(event);
            if (m_targeted)
                takeAsCopy(*move);
            else
                move->ignore();
            return true;
        }
        case QEvent::DragLeave:
            setTargeted(false);
            event->accept();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            setTargeted(false);
            const std::optional<FileDrag> drag = taken(drop->mimeData());
            if (drag && m_onDrop && m_onDrop(*drag))
                takeAsCopy(*drop);
            else
                drop->ignore();
            return true;
        }
        default: return false;
    }
}

}  // namespace brindleaf
