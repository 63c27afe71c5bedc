// Feeds arbitrary bytes to the patch parser, then applies what it found, forwards and backwards,
// to a small text, so that header numbers of any size reach the hunk application.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/patches/patch.h"
#include "core/patches/patch_applier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    brindleaf::Patch patch = brindleaf::Patch::parse(text);
    for (const brindleaf::FilePatch& file : patch.files) {
        (void)file.displayPath();
        (void)brindleaf::PatchPaths::strip(file.displayPath(), 1);
        auto forward = brindleaf::PatchApplier::apply(file, u"one\ntwo\nthree\n");
        brindleaf::PatchApplier::apply(file.reversed(), forward.text);
        brindleaf::PatchApplier::apply(file, u"");
    }
    return 0;
}
