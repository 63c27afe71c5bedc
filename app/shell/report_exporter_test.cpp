#include "app/shell/report_exporter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QPrinter>
#include <QWidget>

#include "app/shell/recording_alerts.h"
#include "app/shell/recording_file_panels.h"
#include "app/shell/test_application.h"
#include "core/base/error.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

class ReportExporterTest : public ::testing::Test {
protected:
    QApplication& app = testing::application();
    testing::TemporaryFolder temp;
    void TearDown() override { ReportExporter::setPrintPanel(nullptr); }
};

ino_t inode(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

TEST_F(ReportExporterTest, AnExportReplacesTheOldFileInOneStep) {
    fs::path target = temp.write("report.html", std::string(10000, 'x'));
    ino_t before = inode(target);
    const std::string page = "<p>Größe “ä” ✓</p>\n";
    ReportExporter::write(target, page);
    EXPECT_EQ(testing::readFile(target),
              page);                   // UTF-8 as given, no byte-order mark, nothing of the old file
    EXPECT_NE(inode(target), before);  // a new file renamed over the old one, not rewritten in place
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);

    // A failed write leaves the old file as it was.
    fs::create_directory(temp / "folder");
    EXPECT_THROW(ReportExporter::write(temp / "missing" / "report.html", page), Error);
    EXPECT_THROW(ReportExporter::write(temp / "folder", page), Error);
    EXPECT_EQ(testing::readFile(target), page);
}

TEST_F(ReportExporterTest, AnExportGoesWhereTheSavePanelSays) {
    testing::RecordingAlerts alerts;
    testing::RecordingFilePanels panels;
    const fs::path target = temp / "left.diff";
    panels.saveAnswers = {target, std::nullopt, temp / "missing" / "left.diff"};
    for (int i = 0; i < 3; ++i)
        ReportExporter::save("--- a\n+++ b\n", "left.diff", ReportExporter::FileType::patch, nullptr);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !alerts.shown.empty(); }));

    ASSERT_EQ(panels.saved.size(), 3u);
    EXPECT_EQ(panels.saved[0],
              (SavePanelRequest{.suggestedName = "left.diff",
                                .nameFilters = {"Patches (*.diff *.patch)", "Text files (*.txt)", "All files (*)"}}));
    EXPECT_EQ(testing::readFile(target), "--- a\n+++ b\n");
    // A cancelled panel writes nothing; a failed write is shown.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    ReportExporter::save("<p>x</p>", "a report.html", ReportExporter::FileType::html, nullptr);
    EXPECT_EQ(panels.saved.back().nameFilters, (std::vector<std::string>{"Web pages (*.html *.htm)", "All files (*)"}));
}

// Two prints at once: each panel ends on its own, each print goes to its own printer.
TEST_F(ReportExporterTest, PrintsStartedTogetherKeepTheirOwnPrinters) {
    std::vector<std::function<void(bool)>> pending;
    std::vector<QPrinter*> printers;
    int file = 0;
    ReportExporter::setPrintPanel([&](QPrinter& printer, QWidget*, std::function<void(bool)> done) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(
            QString::fromStdString((temp / ("print" + std::to_string(file++) + ".pdf")).string()));
        printers.push_back(&printer);
        pending.push_back(std::move(done));
    });
    QWidget window;
    ReportExporter::print("<p>first</p>", "First", &window);
    ReportExporter::print("<p>second</p><script>x()</script>", "Second", nullptr);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_NE(printers[0], printers[1]);
    EXPECT_EQ(ReportExporter::activePrintCount(), 2);
    EXPECT_EQ(printers[0]->docName(), "First");

    pending[1](true);  // the later print ends first
    EXPECT_EQ(ReportExporter::activePrintCount(), 1);
    EXPECT_EQ(printers[0]->docName(), "First");  // the earlier one still has its printer
    pending[0](true);
    EXPECT_EQ(ReportExporter::activePrintCount(), 0);
    for (const char* name : {"print0.pdf", "print1.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(testing::readFile(temp / name).starts_with("%PDF"));
    }

    // A cancelled panel prints nothing and lets its printer go.
    ReportExporter::print("<p>third</p>", "Third", nullptr);
    pending.back()(false);
    EXPECT_EQ(ReportExporter::activePrintCount(), 0);
    EXPECT_FALSE(fs::exists(temp / "print2.pdf"));
}

}  // namespace
}  // namespace brindleaf
