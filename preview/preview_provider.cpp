#include "preview/preview_provider.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "core/base/files.h"
#include "core/reports/html_report.h"
#include "core/text/text_decoding.h"

namespace brindleaf {
namespace {

// Caps the memory one request takes; exactly this many bytes still pass.
constexpr std::uint64_t kSizeLimit = 20'000'000;
constexpr std::int64_t kMaximumLines = 20'000;
constexpr int kWidth = 900;
constexpr int kHeight = 700;

struct Failure {
    int status;
    std::string text;
};

std::string quotedName(const std::filesystem::path& path) {
    return "\u201C" + path.filename().string() + "\u201D";
}

// Reads the file without ever reading more than the limit: the size is checked on the open file
// before any byte is read, and anything but a regular file (a FIFO, a device, a link to one) is
// refused without reading, since it could block or never end.
std::string readBounded(const std::filesystem::path& path) {
    files::OpenedFile file = files::openForReading(path);
    if (!S_ISREG(file.status.st_mode))
        throw Failure{BrindleafPreviewUnreadable, "Could not read " + quotedName(path) + ": it isn't a regular file."};
    auto tooLarge = [&] {
        return Failure{BrindleafPreviewTooLarge,
                       quotedName(path) + " is too large to preview (limit 20,000,000 bytes)."};
    };
    if (file.status.st_size < 0 || static_cast<std::uint64_t>(file.status.st_size) > kSizeLimit) throw tooLarge();
    // One byte beyond the size fstat gave tells a file that grew since; never beyond the limit + 1.
    std::string bytes(static_cast<std::size_t>(file.status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        filled += files::readUpTo(file.fd.get(), bytes.data() + filled, bytes.size() - filled, path);
        if (filled < bytes.size()) break;
        if (filled > kSizeLimit) throw tooLarge();
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, kSizeLimit + 1));
    }
    bytes.resize(filled);
    return bytes;
}

std::string page(const std::filesystem::path& path) {
    const std::string bytes = readBounded(path);
    DecodedContent decoded = TextDecoding::decode(bytes);
    if (decoded.isBinary())
        throw Failure{BrindleafPreviewNotText, quotedName(path) + " isn't text, so it can't be previewed."};
    return HTMLReport::patchPreview(decoded.text()->text, path.filename().string(), kMaximumLines);
}

char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) throw std::bad_alloc();
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

}  // namespace
}  // namespace brindleaf

extern "C" int brindleaf_preview_provide(const char* path, BrindleafPreviewReply* reply) {
    using namespace brindleaf;
    *reply = BrindleafPreviewReply{};
    reply->contentType = "text/html";
    reply->width = kWidth;
    reply->height = kHeight;
    try {
        try {
            const std::string html = page(std::filesystem::path(path ? path : ""));
            reply->data = copied(html);
            reply->size = html.size();
            reply->status = BrindleafPreviewOK;
        } catch (const Failure& failure) {
            reply->status = failure.status;
            reply->error = copied(failure.text);
        } catch (const Error& error) {
            reply->status = BrindleafPreviewUnreadable;
            reply->error = copied(error.description());
        } catch (const std::bad_alloc&) {
            reply->status = BrindleafPreviewUnreadable;
            reply->error = copied("There isn't enough memory to preview the file.");
        }
    } catch (...) {
        // Not even the error text could be allocated: the status alone tells it.
        std::free(reply->data);
        reply->data = nullptr;
        reply->size = 0;
        if (reply->status == BrindleafPreviewOK) reply->status = BrindleafPreviewUnreadable;
    }
    return reply->status;
}
