#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QObject>

#include "app/text/pane_text.h"
#include "core/diff/conflict_markers.h"
#include "core/text/line_index.h"
#include "core/text/shared_text.h"

namespace brindleaf {

// The result of a merge as its session holds it: the text the result editor shows and edits, and,
// kept in step with every change of it, its conflict blocks and the lines that read as conflict
// markers. A change is read again only around where it happened (the whole text only where that
// does not fit what is kept). No widgets; main thread.
class MergeResult : public QObject {
    Q_OBJECT

public:
    explicit MergeResult(QObject* parent = nullptr);

    PaneText& text() noexcept { return m_text; }
    const PaneText& text() const noexcept { return m_text; }
    const std::u16string& str() const noexcept { return m_text.str(); }
    const LineIndex& lines() const noexcept { return m_text.lines(); }

    // Takes a loaded text at once (its line starts with it, where they were made); no change is
    // reported, only `PaneText::textReset`.
    void load(SharedText text, std::optional<LineIndex> lines = std::nullopt);

    // The conflict blocks of the text, in text order.
    const std::vector<ConflictRegion>& conflicts() const noexcept { return m_conflicts; }
    // The start of every line that reads as a conflict marker, in or out of a block.
    const std::vector<std::size_t>& markerLines() const noexcept { return m_markerLines; }

private:
    void rescan();
    void follow(const PaneText::Change& change);
    bool applyChange(std::size_t position, std::size_t removed, std::size_t added);
    void applyMarkerChange(std::size_t position, std::size_t removed, std::size_t added);

    PaneText m_text;
    std::vector<ConflictRegion> m_conflicts;
    std::vector<std::size_t> m_markerLines;
};

}  // namespace brindleaf
