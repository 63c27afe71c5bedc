#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/text/file_snapshot.h"

namespace brindleaf::SafeFileWriter {

// Puts `bytes` in place of the file at `to` without ever truncating it in place: a new file is
// written fully beside it, given the old file's permissions, flushed, and renamed over it. Through
// a symbolic link the file it points to is replaced and the link stays.
//
// With an expectation and without `overwriteExternalChanges`, the file must still be the one the
// caller read: `missingOnDisk` or `modifiedExternally` are thrown before anything is written.
// Other failures are `notWritable`, `notFound` or `writeFailed` (all `FileOperationError`), with
// the file untouched and no temporary left. Returns the snapshot of the file as written.
FileSnapshot write(std::string_view bytes, const std::filesystem::path& to,
                   const std::optional<FileSnapshot>& expecting = std::nullopt, bool overwriteExternalChanges = false);

namespace forTesting {

// Called with the target once the new file is in place, before its snapshot is taken: lets a
// test change the disk at exactly that moment. Null (the default) calls nothing.
using AfterPlacingHook = void (*)(const std::filesystem::path& target);
void setAfterPlacingHook(AfterPlacingHook hook) noexcept;

}  // namespace forTesting

}  // namespace brindleaf::SafeFileWriter
