// Feeds arbitrary bytes to the parsers of git's status, log, name-status and history output.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/git/git_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    brindleaf::GitClient::parseStatus(bytes);
    brindleaf::GitClient::parseNameStatus(bytes);
    brindleaf::GitClient::parseLog(bytes);
    brindleaf::GitClient::parseReferences(bytes);
    brindleaf::GitClient::parseHistory(bytes, "asked.txt");
    return 0;
}
