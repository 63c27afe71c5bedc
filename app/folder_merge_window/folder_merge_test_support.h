#pragma once

// Test-only: three small folders made in a temporary folder, and helpers to run a folder merge
// session's jobs to their end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/folder_merge_window/folder_merge_session.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// The tree below `root` as relative path → bytes (folders as "path/" → "").
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    if (!std::filesystem::exists(root)) return tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[relative + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        tree[relative] = bytes.str();
    }
    return tree;
}

// The same file, a change on each side, a text and a binary changed on both sides, and a file
// changed on the left and deleted on the right.
struct MergeFolders {
    explicit MergeFolders(const TemporaryFolder& temporary)
        : base(temporary / "base"), left(temporary / "left"), right(temporary / "right") {
        for (const auto& side : {base, left, right}) std::filesystem::create_directories(side);
        for (const auto& side : {base, left, right}) put(side, "same.txt", "same\n");
        put(base, "left.txt", "one\n");
        put(left, "left.txt", "one on the left\n");
        put(right, "left.txt", "one\n");
        put(base, "right.txt", "two\n");
        put(left, "right.txt", "two\n");
        put(right, "right.txt", "two on the right\n");
        put(base, "notes.txt", "a\nb\nc\n");
        put(left, "notes.txt", "a\nleft\nc\n");
        put(right, "notes.txt", "a\nright\nc\n");
        put(base, "bin.dat", std::string("\0\1base", 6));
        put(left, "bin.dat", std::string("\0\1left", 6));
        put(right, "bin.dat", std::string("\0\1right", 7));
        put(base, "gone.txt", "gone\n");
        put(left, "gone.txt", "kept on the left\n");
    }

    static void put(const std::filesystem::path& side, const std::string& relative, const std::string& bytes) {
        std::filesystem::path file = side / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The three inputs, to check they were only read.
    std::map<std::string, std::string> inputs() const {
        std::map<std::string, std::string> all;
        for (const auto& [name, side] : {std::pair{"base/", base}, {"left/", left}, {"right/", right}}) {
            for (auto& [path, bytes] : treeOf(side)) all[name + path] = bytes;
        }
        return all;
    }

    std::filesystem::path base;
    std::filesystem::path left;
    std::filesystem::path right;
};

inline const std::string kMergedNotes = "a\n<<<<<<< left\nleft\n||||||| base\nb\n=======\nright\n>>>>>>> right\nc\n";

// Sets the three inputs of a session.
inline void setInputs(FolderMergeSession& session, const MergeFolders& folders) {
    session.set(folders.base, FolderMergeSession::Slot::base);
    session.set(folders.left, FolderMergeSession::Slot::left);
    session.set(folders.right, FolderMergeSession::Slot::right);
}

// Waits until the session's running job has applied its result.
inline bool finishJob(FolderMergeSession& session) {
    return processEventsUntil([&] { return !session.isWorking(); }, std::chrono::seconds(60));
}

}  // namespace brindleaf::testing
