/*
 * Writes exported text to a picked file and prints report pages. `save` returns while its panel
 * may still be open, and the continuation calls `write`. `print` puts a `ReportPrinter` into a
 * shared list, hands its printer to the print panel, and lets the panel's callback print the page
 * and take the entry out again. That list is what keeps a printer alive between the two.
 */
#include "app/shell/report_exporter.h"

#include <memory>
#include <vector>

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QVariant>

#include "app/shell/alerts.h"
#include "app/shell/file_panels.h"
#include "core/base/files.h"
#include "core/reports/printable_html.h"

namespace brindleaf::ReportExporter {

namespace {

// A document that never reads files or the network for links, images or style sheets: a report
// page carries everything inline.
class SealedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// One print from its start to its end, owning its printer all that time.
class ReportPrinter {
public:
    ReportPrinter(std::string html, std::string title, QWidget* window)
        : m_html(std::move(html)), m_title(std::move(title)), m_window(window) {
        // Reads the member, since the parameter `title` has already been moved from.
        m_printer.setDocName(QString::fromStdString(m_title));
    }

    QPrinter& printer() { return m_printer; }
    QWidget* window() const { return m_window; }

    void printPage() {
        SealedDocument document;
        document.setHtml(QString::fromStdString(printableHtml(m_html)));
        document.print(&m_printer);
    }

private:
    std::string m_html;
    std::string m_title;
    // Becomes null when the window is destroyed, so `window()` never returns a dangling pointer.
    QPointer<QWidget> m_window;
    QPrinter m_printer{QPrinter::HighResolution};
};

std::vector<std::unique_ptr<ReportPrinter>>& printers() {
    // Never deleted, so no printer is destroyed at process exit, when the Qt application may
    // already be gone.
    static auto* list = new std::vector<std::unique_ptr<ReportPrinter>>();
    return *list;
}

PrintPanel& panel() {
    static auto* stored = new PrintPanel();
    return *stored;
}

void defaultPanel(QPrinter& printer, QWidget* window, std::function<void(bool)> done) {
    auto* dialog = new QPrintDialog(&printer, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With a window, `open` returns at once and the `finished` signal reports the result later.
    // Without one, `exec` blocks, and `done` has run before this function returns.
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
        dialog->open();
    } else {
        done(dialog->exec() == QDialog::Accepted);
    }
}

std::vector<std::string> filtersFor(FileType type) {
    if (type == FileType::patch) return {"Patches (*.diff *.patch)", "Text files (*.txt)", "All files (*)"};
    return {"Web pages (*.html *.htm)", "All files (*)"};
}

}  // namespace

void write(const std::filesystem::path& target, std::string_view text) {
    files::writeAtomically(target, text);
}

void save(std::string text, std::string suggestedName, FileType type, QWidget* window) {
    // The window may close while the panel is up. The guarded pointer then gives the error alert
    // null instead of a stale address.
    QPointer<QWidget> owner(window);
    SavePanelRequest request{.suggestedName = std::move(suggestedName), .nameFilters = filtersFor(type)};
    // The panel's answer keeps the text until the panel ends.
    FilePanels::shared()
        .chooseToSave(window, request)
        .then([text = std::move(text), owner](std::optional<std::filesystem::path> target) {
            if (!target) return;
            try {
                write(*target, text);
            } catch (const Error& error) {
                Alerts::shared().showError(error, owner);
            }
        });
}

void print(std::string html, std::string title, QWidget* window) {
    printers().push_back(std::make_unique<ReportPrinter>(std::move(html), std::move(title), window));
    // Stays valid when the list grows or shrinks, because the vector moves the owning pointers and
    // not the objects.
    ReportPrinter* printer = printers().back().get();
    auto finished = [printer](bool accepted) {
        if (accepted) printer->printPage();
        // Erasing destroys `printer`, so it comes after printing, and the callback must not run
        // twice. Prints can end in any order, hence the search by address.
        std::erase_if(printers(), [printer](const std::unique_ptr<ReportPrinter>& p) { return p.get() == printer; });
    };
    // The conditional yields a copy that lives until the end of this function, so a panel replaced
    // during the call does not affect it.
    const PrintPanel& show = panel() ? panel() : PrintPanel(defaultPanel);
    // The panel may finish inside this call, so `printer` must not be used afterwards.
    show(printer->printer(), printer->window(), finished);
}

int activePrintCount() {
    return static_cast<int>(printers().size());
}

void setPrintPanel(PrintPanel replacement) {
    panel() = std::move(replacement);
}

}  // namespace brindleaf::ReportExporter
