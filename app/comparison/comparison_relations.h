#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <QObject>

#include "app/comparison/related_comparisons.h"
#include "app/requests/window_opener.h"
#include "app/shell/session_registries.h"
#include "core/base/pane_side.h"
#include "core/base/uuid.h"

class QWidget;

namespace brindleaf {

// The comparisons related to one comparison window: the folder comparison it was opened from and
// its next and previous changed files, the Git HEAD comparison and history of a side's file, and
// the byte comparison of both files. The session owns it and tells it of its link and of swaps;
// views and commands read it and connect to its change signal. Main thread.
class ComparisonRelations : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // The folder comparison this window was opened from.
    struct FolderLink {
        Uuid session{};
        std::string path{};
        bool isSwapped = false;
    };

    // What the related comparisons need of their comparison.
    struct Host {
        // What a side shows: its file on disk, or a revision and the working file it is of.
        struct Side {
            std::optional<Path> url{};
            std::optional<Path> revisionOf{};
            bool showsRevision = false;
        };
        std::function<Side(PaneSide)> side;
        std::function<PaneSide()> focusedSide;
        std::function<const std::optional<WindowOpener>&()> opener;
        std::function<void()> beep;
        // The window, for announcements.
        std::function<QWidget*()> window;
        // Asks before edits on either side are discarded; false when the user keeps them.
        std::function<QCoro::Task<bool>(std::string reason)> confirmDiscardingChanges;
        // Shows a pair of the folder comparison (left, right; either may be absent); false when the
        // comparison went away or a newer request took the sides meanwhile.
        std::function<QCoro::Task<bool>(std::array<std::optional<Path>, 2> urls)> openPair;
    };

    explicit ComparisonRelations(Host host, QObject* parent = nullptr);
    ~ComparisonRelations() override;

    // --- The folder comparison ---
    const std::optional<FolderLink>& folderLink() const noexcept { return m_folderLink; }
    // Links the window to the folder comparison `session`, showing its pair at `path`.
    void linkToFolder(Uuid session, std::string path);
    // The sides were exchanged: the folder comparison's left file now shows on the right.
    void sidesDidSwap();
    // The window was opened from a folder comparison that is still open.
    bool isLinkedToFolder() const;
    // The folder comparison's next (`forward`) or previous changed file; none without a live link.
    std::optional<FolderChangedFile> adjacentFolderFile(bool forward) const;
    // Shows that file's pair, after asking before edits on either side are discarded; beeps when
    // there is no such file.
    QCoro::Task<> openAdjacentFolderFile(bool forward);

    // --- Git and bytes ---
    // The side's file on disk, or the working file of the revision it shows.
    std::optional<Path> workingFile(PaneSide side) const;
    bool canCompareWithGitHead() const;
    void compareFocusedFileWithGitHead();
    void showFileHistory();
    bool canCompareBytes() const;
    void compareBytes();

signals:
    // Also sent when the linked folder comparison closes, which ends the link.
    void folderLinkChanged();

private:
    // The live folder comparison session of the link, or none.
    RegisteredFolderSession* linkedFolderSession() const;
    // Tells observers when the linked folder comparison goes away.
    void watchLinkedFolderSession();
    RelatedComparisons::FileSide byteSide(PaneSide side) const;
    void beepIfRefused(RelatedComparisons::Outcome outcome) const;

    Host m_host;
    std::optional<FolderLink> m_folderLink;
    QMetaObject::Connection m_folderSessionGone;
};

}  // namespace brindleaf
