// brindleaf-preview FILE: the preview page on standard output.
// brindleaf-preview --thumbnail SIZE FILE OUT: the page as a PNG of at most SIZE × SIZE, for file
// managers' thumbnailers.
// Exit status 0, or 1 (unreadable, or the thumbnail could not be written), 2 (too large), 3 (not
// text); on failure nothing on standard output and one line on standard error.

#include <stdlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/error.h"
#include "core/base/files.h"
#include "preview/patch_thumbnail.h"
#include "preview/preview_provider.h"

namespace {

constexpr int kUsage = 64;

int fail(int status, const std::string& text) {
    std::fprintf(stderr, "brindleaf-preview: %s\n", text.c_str());
    return status;
}

struct Reply {
    BrindleafPreviewReply value{};
    ~Reply() {
        std::free(value.data);
        std::free(value.error);
    }
};

int printPage(const char* file) {
    Reply reply;
    if (brindleaf_preview_provide(file, &reply.value) != BrindleafPreviewOK)
        return fail(reply.value.status, reply.value.error ? reply.value.error : "The file can't be previewed.");
    if (!brindleaf::files::writeAll(1, std::string_view(reply.value.data, reply.value.size)))
        return fail(BrindleafPreviewUnreadable, std::string("Could not write the page: ") + std::strerror(errno));
    return 0;
}

// Without XDG_RUNTIME_DIR, as in GNOME's sandboxed thumbnail factory, Qt makes "runtime-<user>" in
// the temporary folder and leaves it behind, where the factory cannot clean it up. A private folder
// of our own stands in for the run and goes with it.
class RuntimeFolder {
public:
    RuntimeFolder() {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error) return;
        std::string pattern = (temporary / "brindleaf-preview-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;  // Qt's own fallback then
        m_path = pattern;
        qputenv("XDG_RUNTIME_DIR", QByteArray(m_path.c_str()));
    }
    ~RuntimeFolder() {
        if (m_path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::filesystem::path m_path;
};

int writeThumbnail(int argc, char** argv, const char* sizeText, const char* file, const char* out) {
    int size = 0;
    const std::string_view text(sizeText);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size <= 0 || size > 4096)
        return fail(kUsage, "The thumbnail size must be a number from 1 to 4096.");
    Reply reply;
    if (brindleaf_preview_provide(file, &reply.value) != BrindleafPreviewOK)
        return fail(reply.value.status, reply.value.error ? reply.value.error : "The file can't be previewed.");

    // Thumbnailers run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const RuntimeFolder runtimeFolder;  // outlives the application
    QGuiApplication application(argc, argv);
    const QImage image = brindleaf::PatchThumbnail::render(std::string_view(reply.value.data, reply.value.size), size);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) return fail(1, "Could not draw the thumbnail.");
    try {
        brindleaf::files::writeAtomically(out, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const brindleaf::Error& failure) {
        return fail(1, failure.description());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--thumbnail") != 0) return printPage(argv[1]);
    if (argc == 5 && std::strcmp(argv[1], "--thumbnail") == 0)
        return writeThumbnail(argc, argv, argv[2], argv[3], argv[4]);
    return fail(kUsage, "usage: brindleaf-preview FILE | brindleaf-preview --thumbnail SIZE FILE OUT");
}
