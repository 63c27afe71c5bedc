#pragma once

#include <string>

#include "core/text/text_search.h"

namespace brindleaf {

// What a find bar reads and calls of the session of its window. Implemented by a session QObject
// whose change signals tell the bar to read it again. Main thread.
class SearchableSession {
public:
    virtual ~SearchableSession() = default;

    virtual std::string searchQuery() const = 0;
    // A new query searches after a short pause.
    virtual void setSearchQuery(std::string query) = 0;
    virtual const TextSearch::Options& searchOptions() const = 0;
    // New options search again at once.
    virtual void setSearchOptions(TextSearch::Options options) = 0;
    virtual bool hasSearchMatches() const = 0;
    // "No matches", "1 match", "3 of 12" and the like; "" without a query.
    virtual std::string searchStatus() const = 0;
    // Raised each time the bar's field should take the focus (shown again, Use Selection for Find).
    virtual int searchFocusRequest() const = 0;
    virtual void findNext() = 0;
    virtual void findPrevious() = 0;
    virtual void hideSearch() = 0;

    // The bar's replace row, shown with "Find and Replace…".
    virtual bool isReplaceVisible() const = 0;
    // Whether Replace and Replace All have a pane to act on: one that takes edits.
    virtual bool canReplace() const = 0;
    // Replaces the current hit with `replacement` and goes on to the next; without a current hit
    // to replace, goes to the one it would replace first.
    virtual void replaceMatch(std::string replacement) = 0;
    // Replaces every hit at once, as one step to undo.
    virtual void replaceAllMatches(std::string replacement) = 0;
};

}  // namespace brindleaf
