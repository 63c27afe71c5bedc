// Reading workbooks whose packages hold many members: every member read looks the member up in
// the package, so the cost of that lookup multiplies with the number of sheets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/media/workbook.h"
#include "core/media/zip_test_support.h"

namespace {

using Members = brindleaf::testing::ZipMembers;

std::filesystem::path writeZip(const std::string& name, const Members& members) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brindleaf-bench-" + std::to_string(::getpid()) + "-" + name);
    brindleaf::testing::writeZipPackage(path, members);
    return path;
}

std::string sheetXml(int rows) {
    std::string xml = "<worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        xml += "<row r='" + std::to_string(r) + "'><c t='inlineStr'><is><t>cell " + std::to_string(r) +
               "</t></is></c><c><v>" + std::to_string(r * 3) + "</v></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// `sheets` worksheets of `rows` rows, each named by the workbook in reverse package order, and
// `media` image members after them.
Members package(int sheets, int rows, int media) {
    std::string entries;
    std::string relationships;
    for (int i = sheets; i >= 1; --i) {
        std::string n = std::to_string(i);
        entries += "<sheet name='S" + n + "' sheetId='" + n + "' r:id='rId" + n + "'/>";
        relationships += "<Relationship Id='rId" + n + "' Target='worksheets/sheet" + n + ".xml'/>";
    }
    Members members = {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml",
         "<workbook xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'><sheets>" + entries +
             "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships>" + relationships + "</Relationships>"},
    };
    const std::string sheet = sheetXml(rows);
    for (int i = 1; i <= sheets; ++i) members.emplace_back("xl/worksheets/sheet" + std::to_string(i) + ".xml", sheet);
    for (int i = 1; i <= media; ++i) members.emplace_back("xl/media/image" + std::to_string(i) + ".png", "png");
    members.emplace_back("xl/styles.xml", "<styleSheet/>");
    return members;
}

void BM_ReadWorkbook(benchmark::State& state) {
    const auto sheets = static_cast<int>(state.range(0));
    const auto media = static_cast<int>(state.range(1));
    const auto rows = static_cast<int>(state.range(2));
    std::filesystem::path path = writeZip("workbook.xlsx", package(sheets, rows, media));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::Workbook::read(path));
    state.counters["members"] = sheets + media + 4;
    std::filesystem::remove(path);
}
// A realistic large workbook: 200 sheets and 2,000 media members.
BENCHMARK(BM_ReadWorkbook)->Args({200, 2000, 20})->Unit(benchmark::kMillisecond);
// Many tiny sheets in a small file.
BENCHMARK(BM_ReadWorkbook)->Args({5000, 0, 1})->Unit(benchmark::kMillisecond);
// One large sheet.
BENCHMARK(BM_ReadWorkbook)->Args({1, 0, 200000})->Unit(benchmark::kMillisecond);

}  // namespace
