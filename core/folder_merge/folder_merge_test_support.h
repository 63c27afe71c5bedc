/*
 * Gives tests three sibling folders, helpers to fill them, and the plan that FolderMerger makes
 * from them. SetUp creates the folders first, so a side that a test leaves empty still exists when
 * analyze() reads it.
 */
#pragma once

// Test-only: three trees (base, left, right) side by side in one temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/test_support.h"
#include "core/folder_merge/folder_merger.h"

namespace brindleaf::testing {

class ThreeTreesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* side : {"base", "left", "right"}) std::filesystem::create_directories(m_temporary / side);
    }

    void put(const std::string& side, const std::string& path, const std::string& bytes) {
        m_temporary.write(side + "/" + path, bytes);
    }
    void everywhere(const std::string& path, const std::string& bytes) {
        for (const char* side : {"base", "left", "right"}) put(side, path, bytes);
    }

    // Reads the folders as they are now, so call it after the last put().
    FolderMergePlan analyze() {
        return FolderMerger::analyze(m_temporary / "base", m_temporary / "left", m_temporary / "right");
    }

    TemporaryFolder m_temporary;
};

}  // namespace brindleaf::testing
