#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "core/folders/folder_comparison_result.h"

class QLabel;
class QProgressBar;

namespace brindleaf {

class CapsuleLabel;
class FolderComparisonSession;

// The strip along the bottom of a folder window: progress while comparing, else the counts of the
// last result; whether sync is off, and how the folders were compared.
class FolderStatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit FolderStatusBar(FolderComparisonSession& session, QWidget* parent = nullptr);

    // "3 of 13 files differ", or "Folders are identical (250 files)" ("(1 file)" for one); moved files are not counted.
    static std::string headline(const FolderComparisonSummary& summary);
    // The window's subtitle: "3 of 13 files differ" or "Identical"; empty without a result.
    static std::string subtitle(const std::optional<FolderComparisonResult>& result);
    static std::string progressText(std::int64_t itemsCompared);
    // What the kind mismatches of a result are between: " file/folder conflicts" as a rule,
    // " file/link conflicts" when links are what stands against files.
    static std::string conflictWords(const FolderComparisonResult& result);

private:
    void refresh();

    QPointer<FolderComparisonSession> m_session;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_leading = nullptr;
    CapsuleLabel* m_different = nullptr;
    CapsuleLabel* m_leftOnly = nullptr;
    CapsuleLabel* m_rightOnly = nullptr;
    CapsuleLabel* m_moved = nullptr;
    QLabel* m_mismatched = nullptr;
    QLabel* m_unreadable = nullptr;
    CapsuleLabel* m_syncOff = nullptr;
    QLabel* m_description = nullptr;
    std::string m_conflictWords = " file/folder conflicts";
};

}  // namespace brindleaf
