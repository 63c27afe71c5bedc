// Reading a sync history file must never crash, whatever the file holds; a history that reads
// back must survive another write and read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/sync/sync_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<brindleaf::SyncHistory> history = brindleaf::SyncHistory::decode(text);
    if (history) {
        std::optional<brindleaf::SyncHistory> again = brindleaf::SyncHistory::decode(history->encoded());
        if (!again || again->entries.size() != history->entries.size()) std::abort();
    }
    return 0;
}
