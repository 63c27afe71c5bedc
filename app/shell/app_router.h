#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/launch_request.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/window_intents.h"

namespace brindleaf {

// Opens requests that come from outside any window (launches handed over by a second process, the
// desktop entry's "Compare with Brindleaf") with the opener of the most recently created window,
// keeping them until the first window registers. Main thread.
class AppRouter {
public:
    AppRouter() = default;
    static AppRouter& shared();

    // The opener of a window that was just created; opens the requests that waited for one.
    void registerOpener(LaunchOpener opener);
    // Opens the request now and brings the application to the front, or keeps it until the first
    // registration. `ticket`, when given, follows what is opened for it and is released after.
    void open(LaunchRequest request, std::shared_ptr<LaunchTicket> ticket = nullptr);

    bool hasOpener() const noexcept { return m_opener.has_value(); }
    std::size_t pendingCount() const noexcept { return m_pending.size(); }

    // What brings the application to the front after an open; by default the most recently
    // activated window is raised.
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }

private:
    void openNow(const LaunchRequest& request, const std::shared_ptr<LaunchTicket>& ticket);

    std::optional<LaunchOpener> m_opener;
    std::vector<std::pair<LaunchRequest, std::shared_ptr<LaunchTicket>>> m_pending;
    std::function<void()> m_activate;
};

// The desktop entry's "Compare with Brindleaf" action, standing in for a file-manager service.
namespace DesktopEntryService {

inline constexpr const char* kEmptySelectionMessage = "Select one or two files or folders to compare.";

// Passes the first two items on to the router; with none, returns the message to show and opens
// nothing.
std::optional<std::string> compareItems(const std::vector<std::filesystem::path>& items,
                                        std::shared_ptr<LaunchTicket> ticket = nullptr);

}  // namespace DesktopEntryService

}  // namespace brindleaf
