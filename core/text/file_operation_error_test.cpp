/*
 * Checks the messages, advice, payloads and equality of FileOperationError through its public
 * factories. One table-driven test holds a case for each kind, and the smaller tests look at size
 * formatting, the name taken from the path, and comparison. Expected texts are spelled out in
 * full, so a change of wording in the code has to be repeated here.
 */
#include "core/text/file_operation_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brindleaf {
namespace {

using Kind = FileOperationError::Kind;

TEST(FileOperationErrorTest, DescriptionsAndSuggestions) {
    const std::string path = "/tmp/a/notes.txt";
    // Written out again because the constant in the source file sits in an unnamed namespace and
    // cannot be reached from here.
    const std::string permission = "Check the file's permissions in your file manager and try again, or use Save As.";
    struct Case {
        FileOperationError error;
        Kind kind;
        std::string description;
        std::optional<std::string> suggestion;
    };
    // The path is the same wherever a kind takes one, so the messages differ only by kind and
    // payload. The fileTooLarge case is one byte over its limit; both sizes would round alike,
    // which is why exact counts are expected.
    const std::vector<Case> cases = {
        {FileOperationError::notFound(path), Kind::notFound, "“notes.txt” could not be found.", std::nullopt},
        {FileOperationError::isDirectory(path), Kind::isDirectory, "“notes.txt” is a folder, not a file.",
         std::nullopt},
        {FileOperationError::permissionDenied(path), Kind::permissionDenied,
         "You don't have permission to read “notes.txt”.", permission},
        {FileOperationError::notWritable(path), Kind::notWritable, "“notes.txt” is read-only.", permission},
        {FileOperationError::fileTooLarge(path, 67'108'865, 67'108'864), Kind::fileTooLarge,
         "“notes.txt” is too large to compare as text (67,108,865 bytes; limit 67,108,864 bytes).", std::nullopt},
        {FileOperationError::readFailed(path, "Input/output error"), Kind::readFailed,
         "“notes.txt” could not be read. Input/output error", std::nullopt},
        {FileOperationError::writeFailed(path, "No space left on device"), Kind::writeFailed,
         "“notes.txt” could not be saved. No space left on device", std::nullopt},
        {FileOperationError::unrepresentableText("ASCII"), Kind::unrepresentableText,
         "The text contains characters that can't be saved as ASCII.",
         "Save the file using UTF-8 to keep every character."},
        {FileOperationError::modifiedExternally(path), Kind::modifiedExternally,
         "“notes.txt” was changed by another application.",
         "Saving will overwrite the changes made by the other application."},
        {FileOperationError::missingOnDisk(path), Kind::missingOnDisk, "“notes.txt” no longer exists on disk.",
         "Saving will create the file again."},
        {FileOperationError::notDecodable(path, "Japanese (Shift JIS)"), Kind::notDecodable,
         "“notes.txt” isn't valid Japanese (Shift JIS) text.", "Choose another encoding. The file is shown as it was."},
    };
    for (const Case& c : cases) {
        // All cases share the same assertions, so the trace tells which one failed.
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.c_str());
        // Comparing optionals also proves that kinds without advice return none, rather than an
        // empty string.
        EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion);
    }
}

// Units are decimal here: 2,000,000,000 bytes read as 2 GB and 1,000 bytes as 1 KB.
TEST(FileOperationErrorTest, ByteCountsAreFormattedAsFileSizes) {
    EXPECT_EQ(FileOperationError::fileTooLarge("big.log", 2'000'000'000, 1'000).description(),
              "“big.log” is too large to compare as text (2 GB; limit 1 KB).");
    // Exact counts only where the rounded ones would read the same.
    EXPECT_EQ(FileOperationError::fileTooLarge("big.log", 67'200'000, 67'108'864).description(),
              "“big.log” is too large to compare as text (67.2 MB; limit 67.1 MB).");
    // Rounded, both sides would read 1 KB and the file would seem to be within the limit.
    EXPECT_EQ(FileOperationError::fileTooLarge("big.log", 1'001, 1'000).description(),
              "“big.log” is too large to compare as text (1,001 bytes; limit 1,000 bytes).");
}

TEST(FileOperationErrorTest, NameIsTheLastPieceOfThePath) {
    EXPECT_EQ(FileOperationError::notFound("notes.txt").description(), "“notes.txt” could not be found.");
    // A trailing slash must not give an empty name; the last piece that has a name is used.
    EXPECT_EQ(FileOperationError::notFound("/a/b/").description(), "“b” could not be found.");
    // A name that is not UTF-8 still gives a well-formed message, and the path keeps its bytes.
    FileOperationError odd = FileOperationError::notFound("/tmp/caf\xe9");
    // The byte E9 announces a three-byte UTF-8 sequence but the name ends there, so it is
    // ill-formed and becomes one replacement character.
    EXPECT_EQ(odd.description(), "“caf\uFFFD” could not be found.");
    EXPECT_EQ(odd.path().native(), "/tmp/caf\xe9");
}

// Each unequal pair differs in a single respect, so dropping any one field from the comparison
// makes a line fail: the text, the kind, the path, the size, then the limit.
TEST(FileOperationErrorTest, EqualityComparesKindAndEveryPayload) {
    EXPECT_EQ(FileOperationError::readFailed("/a", "x"), FileOperationError::readFailed("/a", "x"));
    EXPECT_NE(FileOperationError::readFailed("/a", "x"), FileOperationError::readFailed("/a", "y"));
    EXPECT_NE(FileOperationError::readFailed("/a", "x"), FileOperationError::writeFailed("/a", "x"));
    EXPECT_NE(FileOperationError::notFound("/a"), FileOperationError::notFound("/b"));
    EXPECT_NE(FileOperationError::fileTooLarge("/a", 2, 1), FileOperationError::fileTooLarge("/a", 3, 1));
    EXPECT_NE(FileOperationError::fileTooLarge("/a", 2, 1), FileOperationError::fileTooLarge("/a", 2, 0));
    // These two share path, empty payload and even their suggestion, so only the kind can tell
    // them apart.
    EXPECT_NE(FileOperationError::permissionDenied("/a"), FileOperationError::notWritable("/a"));
}

}  // namespace
}  // namespace brindleaf
