#include "core/base/deferred_library.h"

#include <archive.h>
#include <gtest/gtest.h>

#include "core/base/error.h"

namespace brindleaf {
namespace {

TEST(DeferredLibrary, FindsFunctionsAndNamesWhatIsMissing) {
    auto version = reinterpret_cast<int (*)()>(deferredLibrary::symbol("libarchive.so.13", "archive_version_number"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), ARCHIVE_VERSION_NUMBER);

    try {
        deferredLibrary::symbol("libno-such-library.so.1", "f");
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_NE(error.description().find("\u201Clibno-such-library.so.1\u201D"), std::string::npos);
    }
    EXPECT_THROW(deferredLibrary::symbol("libarchive.so.13", "no_such_function"), Error);
}

// The forwarding definitions reach the real library: reading an archive through them works.
TEST(DeferredLibrary, ForwardedArchiveFunctionsWork) {
    struct archive* reader = archive_read_new();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(archive_read_support_format_zip(reader), ARCHIVE_OK);
    EXPECT_NE(archive_read_open_filename(reader, "/nonexistent/x.zip", 10240), ARCHIVE_OK);
    EXPECT_NE(archive_error_string(reader), nullptr);
    EXPECT_EQ(archive_read_free(reader), ARCHIVE_OK);
}

}  // namespace
}  // namespace brindleaf
