/*
 * Hands each launch request to the opener registered last, or queues it with its ticket while
 * there is none. Registering an opener drains the queue in arrival order. Both paths end in
 * openNow, which runs the opener inside the ticket's scope; only open() then brings a window to
 * the front.
 */
#include "app/shell/app_router.h"

#include <QApplication>
#include <QWidget>

#include "app/shell/window_helpers.h"
#include "core/base/paths.h"

namespace brindleaf {

AppRouter& AppRouter::shared() {
    static AppRouter* router = new AppRouter();
    return *router;
}

void AppRouter::registerOpener(LaunchOpener opener) {
    m_opener = std::move(opener);
    std::vector<std::pair<LaunchRequest, std::shared_ptr<LaunchTicket>>> waiting;
    // Emptied before the loop: an opener may register another opener, and that nested call must
    // not open the same requests again.
    waiting.swap(m_pending);
    for (const auto& [request, ticket] : waiting) openNow(request, ticket);
}

void AppRouter::open(LaunchRequest request, std::shared_ptr<LaunchTicket> ticket) {
    if (!m_opener) {
        m_pending.emplace_back(std::move(request), std::move(ticket));
        return;
    }
    openNow(request, ticket);
    if (m_activate) {
        m_activate();
    } else {
        std::vector<QWidget*> windows = ActivationHistory::shared().windowsFrontToBack();
        if (!windows.empty()) {
            windows.front()->raise();
            windows.front()->activateWindow();
        }
    }
}

void AppRouter::openNow(const LaunchRequest& request, const std::shared_ptr<LaunchTicket>& ticket) {
    // Copied: opening may register a new opener.
    LaunchOpener opener = *m_opener;
    {
        LaunchTicket::Scope scope(ticket.get());
        opener(request);
    }
    // The inner block has already closed the scope when the ticket is released.
    if (ticket) ticket->release();
}

namespace DesktopEntryService {

std::optional<std::string> compareItems(const std::vector<std::filesystem::path>& items,
                                        std::shared_ptr<LaunchTicket> ticket) {
    if (items.empty()) {
        // The router never sees this ticket, so it is released here.
        if (ticket) ticket->release();
        return std::string(kEmptySelectionMessage);
    }
    std::vector<std::filesystem::path> firstTwo;
    for (const std::filesystem::path& item : items) {
        firstTwo.push_back(paths::standardized(item));
        if (firstTwo.size() == 2) break;
    }
    AppRouter::shared().open(LaunchRequest::items(std::move(firstTwo)), std::move(ticket));
    return std::nullopt;
}

}  // namespace DesktopEntryService

}  // namespace brindleaf
