#include "core/base/deferred_library.h"

#include <archive.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/base/error.h"
#include "core/sync/sync_history.h"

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

// A background job may still be hashing while the process exits (a sync history lookup when the
// last window closes): the exit must not pull libcrypto's locks from under it.
TEST(DeferredLibrary, ExitingWhileAThreadHashesEndsCleanly) {
    for (int run = 0; run < 20; ++run) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::atomic<bool> started = false;
            std::thread([&] {
                const SyncHistoryStore store("/nonexistent/history");
                for (unsigned i = 0;; ++i) {
                    (void)store.hasHistory("/a" + std::to_string(i), "/b");
                    started = true;
                }
            }).detach();
            while (!started) std::this_thread::yield();
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Exited rather than killed by a signal (a sanitizer run may add its own exit status).
        EXPECT_TRUE(WIFEXITED(status)) << "run " << run << ": status " << status;
    }
}

}  // namespace
}  // namespace brindleaf
