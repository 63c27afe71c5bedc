/*
 * Checks that table files are recognised by their last extension, in capitals too, so "a.csv.bak",
 * "a.xls" and a bare "csv" are refused.
 */
#include "core/media/table_file.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

TEST(TableFile, IsTableByName) {
    struct Case {
        const char* name;
        bool isTable;
    };
    for (const Case& c : {Case{"a.CSV", true}, Case{"a.tsv", true}, Case{"a.tab", true}, Case{"a.xlsx", true},
                          Case{"a.txt", false}, Case{"a.xls", false}, Case{"csv", false}, Case{"a.csv.bak", false}}) {
        EXPECT_EQ(TableFile::isTable(c.name), c.isTable) << c.name;
    }
}

}  // namespace
}  // namespace brindleaf
