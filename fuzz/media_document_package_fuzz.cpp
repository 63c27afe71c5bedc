// Feeds arbitrary bytes to the Word and OpenDocument readers: a ZIP package ("PK\3\4" first) is
// read from a file as both kinds, anything else as the text member of both.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/media/document_text.h"
#include "fuzz/fuzz_work_folder.h"

namespace {

const std::filesystem::path& workFolder() {
    return brindleaf::fuzzing::workFolder("document");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.starts_with(std::string_view("PK\x03\x04", 4))) {
        for (const char* name : {"input.docx", "input.odt"}) {
            std::filesystem::path file = workFolder() / name;
            {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            try {
                (void)DocumentText::extract(file);
            } catch (const Error&) {
            }
        }
        return 0;
    }
    for (DocumentText::Kind kind : {DocumentText::Kind::word, DocumentText::Kind::openDocument}) {
        try {
            (void)DocumentText::packageMemberText(bytes, kind);
        } catch (const DocumentText::Failure&) {
        }
    }
    return 0;
}
