#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QPrinter;
class QWidget;

namespace brindleaf {

// Saves what a comparison window shows (a patch, a report page) to a file the user picks, and
// prints report pages. Main thread.
namespace ReportExporter {

enum class FileType { patch, html };

// Asks for a place with a save panel (a sheet on `window` when given) and writes `text` there.
// Failures are shown on the window.
void save(std::string text, std::string suggestedName, FileType type, QWidget* window);

// `text` as the complete new content of `target`, UTF-8 as it is (no byte-order mark is added),
// replacing an earlier file in one step. Throws `Error`.
void write(const std::filesystem::path& target, std::string_view text);

// Prints a report page: the print panel (a sheet on `window` while it exists), then the page
// rendered without scripts or outside resources. Each print keeps its own printer until its own
// end, so prints started together never share one.
void print(std::string html, std::string title, QWidget* window);

// Prints under way.
int activePrintCount();

// The print panel: shows it for `printer` and calls `done` once with whether to print. The default
// is the platform's print dialog; tests replace it.
using PrintPanel = std::function<void(QPrinter& printer, QWidget* window, std::function<void(bool)> done)>;
void setPrintPanel(PrintPanel panel);  // empty restores the default

}  // namespace ReportExporter

}  // namespace brindleaf
