/*
 * Checks the URIs built for the file manager and for the fallback folder. These functions only
 * compute strings, so no session bus or running application is needed.
 */
#include "app/base/file_manager.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

TEST(FileManagerTest, TheFileManagerIsToldEveryByteOfTheNames) {
    struct Case {
        std::string path;
        std::string uri;
        std::string folder;  // opened when no file manager answers
    };
    // Characters with a meaning in URIs are escaped, so "%" becomes "%25", and a byte that is not
    // UTF-8 is encoded alone as "%FF". An item directly under the root has "/" as its folder.
    const Case cases[] = {
        {"/home/ann/notes.txt", "file:///home/ann/notes.txt", "file:///home/ann"},
        {"/home/ann/a b#1%.txt", "file:///home/ann/a%20b%231%25.txt", "file:///home/ann"},
        {"/home/ann/Résumé.txt", "file:///home/ann/R%C3%A9sum%C3%A9.txt", "file:///home/ann"},
        {"/home/ann/bad\xff.txt", "file:///home/ann/bad%FF.txt", "file:///home/ann"},
        {"/home/ann/project/", "file:///home/ann/project", "file:///home/ann"},
        {"/home/ann/./x/../y.txt", "file:///home/ann/y.txt", "file:///home/ann"},
        {"/top.txt", "file:///top.txt", "file:///"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileManager::itemUris({c.path}), std::vector<std::string>{c.uri});
        // The second path lies elsewhere to show that the first item alone decides the folder.
        EXPECT_EQ(FileManager::fallbackFolderUri({c.path, "/elsewhere/b.txt"}), c.folder);
    }
    EXPECT_EQ(FileManager::itemUris({"/a", "/b/c"}), (std::vector<std::string>{"file:///a", "file:///b/c"}));
    EXPECT_EQ(FileManager::fallbackFolderUri({}), "");
}

}  // namespace
}  // namespace brindleaf
