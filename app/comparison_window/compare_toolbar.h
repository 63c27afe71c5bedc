#pragma once

#include <array>
#include <optional>
#include <string>

#include <QPointer>

#include "app/comparison/comparison_session.h"
#include "app/shell/action_table.h"
#include "app/ui/command_toolbar.h"

class QAction;
class QMenu;

namespace brindleaf {

// The toolbar of a text comparison window: open, step through differences, switch between the
// text and structure views, step through the changed files of the folder comparison that
// opened the window, copy a difference across, format, find, show only differences, wrap,
// compare again and the comparison options. Every control reads the session or calls it; the
// toolbar keeps nothing of its own but a cache of what it last read.
class CompareToolbar : public CommandToolbar {
    Q_OBJECT

public:
    explicit CompareToolbar(ComparisonSession& session, QWidget* parent = nullptr);

    // "Hide unchanged lines, keeping 3 lines around each difference. …"
    static std::string onlyDifferencesHelp(std::int64_t contextLines);
    // "Ignore Rules…", or with the number of patterns: "Ignore Rules (2)…".
    static std::string ignoreRulesTitle(std::size_t patterns);

    // The view picker's item is "structure".
    using CommandToolbar::action;
    QMenu* optionsMenu() const noexcept { return m_optionsMenu; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildOptionsMenu();
    void refreshOptionsMenu();
    bool bothSidesStructured();

    // What the sides' structured formats depend on, so they are worked out again only when it changes.
    struct SideFacts {
        bool isLoaded = false;
        std::optional<std::filesystem::path> url{};
        std::optional<std::filesystem::path> revisionOf{};
        std::optional<std::int64_t> binaryByteCount{};
        std::optional<DocumentText::Kind> documentKind{};
        bool operator==(const SideFacts&) const = default;
    };
    struct FormatInputs {
        std::int64_t textGeneration = -1;
        std::array<SideFacts, 2> sides{};
        bool operator==(const FormatInputs&) const = default;
    };

    QPointer<ComparisonSession> m_session;
    std::vector<std::pair<QAction*, const MenuItem*>> m_optionItems;
    QAction* m_ignoreRulesItem = nullptr;
    QMenu* m_formatMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QWidget* m_viewPicker = nullptr;
    QAction* m_viewPickerItem = nullptr;
    QAction* m_viewPickerSeparator = nullptr;
    QAction* m_folderFilesSeparator = nullptr;
    std::optional<FormatInputs> m_formatInputs;
    bool m_bothSidesStructured = false;
};

}  // namespace brindleaf
