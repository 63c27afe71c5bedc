// Feeds arbitrary bytes to the workbook reader: either as a whole package file, or cut into the
// package's parts (workbook, relationships, shared strings, styles, one worksheet).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/media/workbook.h"

// The lowest bit of the first byte picks the route, and the bytes after it are the input. Odd
// sends them through an in-memory file to Workbook::read, even splits them into named parts that
// Workbook::parse asks for through a callback. On both routes a brindleaf::Error is an accepted
// answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        int fd = ::memfd_create("workbook", MFD_CLOEXEC);
        if (fd < 0) return 0;
        if (::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size())) {
            try {
                // The /proc path names the open descriptor, so it must stay open until the read
                // returns.
                brindleaf::Workbook::read("/proc/self/fd/" + std::to_string(fd));
            } catch (const brindleaf::Error&) {
            }
        }
        ::close(fd);
        return 0;
    }
    static const char* const names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                        "xl/styles.xml", "xl/worksheets/sheet1.xml"};
    std::map<std::string, std::string> parts;
    std::size_t start = 0;
    for (const char* name : names) {
        // "A", 0x01, "B" gives the workbook "A" and the relationships "B"; the other three parts
        // stay absent, which the callback reports as nullopt, unlike a present but empty part.
        std::size_t end = input.find('\x01', start);
        parts[name] =
            std::string(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    try {
        brindleaf::Workbook::parse("fuzz.xlsx", [&](const std::string& name) -> std::optional<std::string> {
            auto it = parts.find(name);
            if (it == parts.end()) return std::nullopt;
            return it->second;
        });
    } catch (const brindleaf::Error&) {
    }
    return 0;
}
