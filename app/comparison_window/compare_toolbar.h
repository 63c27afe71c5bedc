#pragma once

#include <string>

#include <QPointer>
#include <QToolBar>

#include "app/comparison/comparison_session.h"

class QAction;
class QMenu;

namespace brindleaf {

// The toolbar of a text comparison window: open, step through differences, copy one across,
// format, find, show only differences, wrap, compare again and the comparison options. Every
// control reads the session or calls it; the toolbar keeps nothing of its own.
class CompareToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit CompareToolbar(ComparisonSession& session, QWidget* parent = nullptr);

    // "Hide unchanged lines, keeping 3 lines around each difference. …"
    static std::string onlyDifferencesHelp(std::int64_t contextLines);
    // "Ignore Rules…", or with the number of patterns: "Ignore Rules (2)…".
    static std::string ignoreRulesTitle(std::size_t patterns);
    // The choices of "Lines Around Differences".
    static constexpr std::array<std::int64_t, 7> kContextChoices = {0, 1, 2, 3, 5, 10, 20};

    QAction* action(const char* objectName) const;
    QMenu* optionsMenu() const noexcept { return m_optionsMenu; }

    void refresh();

private:
    QAction* addItem(const char* objectName, const QString& title, std::string_view symbol, const QString& help);
    void rebuildOptionsMenu();
    void copyCurrent(TransferDirection direction);

    QPointer<ComparisonSession> m_session;
    QMenu* m_formatMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
};

}  // namespace brindleaf
