/*
 * Puts questions, error reports, notices and name prompts on screen as Qt dialogs that delete
 * themselves when closed. Questions and name prompts are built by a static maker and handed to a
 * `DialogAwaiter`, so a coroutine waits for the answer without blocking its caller. Errors and
 * messages return at once: each first looks for an identical notice on screen and brings that
 * forward, else it builds a box and adds it to a list shared by all notices. That list decides
 * which notice gets the keys when another closes. A replaceable process-wide pointer selects the
 * implementation that callers reach.
 */
#include "app/shell/alerts.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/base/display_text.h"
#include "app/shell/dialog_awaiter.h"
#include "core/base/error.h"

namespace brindleaf {

namespace {

// Returns the pointer by reference so that `setShared` can assign through it; null means that the
// standard alerts are in use.
Alerts*& sharedAlerts() {
    static Alerts* alerts = nullptr;
    return alerts;
}

QString text(const std::string& utf8) {
    // The size is passed explicitly, so a text holding a zero byte is not cut short there.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// "&" would otherwise make a mnemonic of the next letter.
QString buttonTitle(const std::string& title) {
    return text(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Dynamic properties carry the answer from `makeChoice` to `chosenIndex`: the first sits on each
// button, the second on the box.
constexpr const char* kIndexProperty = "brindleafAlertIndex";
constexpr const char* kFallbackProperty = "brindleafAlertFallback";

constexpr int kNameFieldWidth = 280;

bool isShown(QWidget* window) {
    // A null, hidden or minimized window counts as not shown, so the alert stands alone instead of
    // hanging on a window the user can't see.
    return window && window->isVisible() && !window->isMinimized();
}

QMessageBox* makeBox(QWidget* window, QMessageBox::Icon icon, const std::string& message,
                     const std::string& information) {
    // Decided once, so parent and modality agree: a window-modal box has a parent, an
    // application-modal one has none.
    bool sheet = isShown(window);
    auto* box = new QMessageBox(sheet ? window : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(icon);
    // Qt would otherwise guess the format and could render a message that looks like HTML as
    // markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text(DisplayText::shortened(message)));
    box->setInformativeText(text(DisplayText::shortened(information)));
    box->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    box->setObjectName(QStringLiteral("alert"));
    return box;
}

// A window-modal box opens as a sheet; `QDialog::open` would make a parentless one modal to nothing.
void present(QDialog* dialog) {
    if (dialog->windowModality() == Qt::WindowModal)
        dialog->open();
    else
        dialog->show();
}

// The notices on screen, oldest first.
std::vector<QPointer<QMessageBox>>& openNotices() {
    // Boxes delete themselves on close; a `QPointer` then turns null instead of dangling.
    static std::vector<QPointer<QMessageBox>> notices;
    return notices;
}

void bringForward(QWidget* dialog) {
    dialog->raise();
    dialog->activateWindow();
}

// The notice with these texts already on screen over the same window, if any: two failures that
// read the same (both sides of a stale pair missing) show one alert.
QMessageBox* sameNotice(QWidget* window, QMessageBox::Icon icon, const std::string& message,
                        const std::string& information, const std::string& details) {
    // The same test as in `makeBox`, so a box that was opened without a parent matches while the
    // window is still not shown.
    QWidget* parent = isShown(window) ? window : nullptr;
    for (const QPointer<QMessageBox>& box : openNotices()) {
        if (box && box->isVisible() && box->parentWidget() == parent && box->icon() == icon &&
            box->text() == text(message) && box->informativeText() == text(information) &&
            box->detailedText() == text(details))
            return box;
    }
    return nullptr;
}

// A notice comes to the front with the keys, so Return and Escape close it; when it goes, the
// newest notice left takes them.
void presentNotice(QMessageBox* box) {
    // Clears entries whose box was destroyed without sending `finished`, for instance along with
    // its parent window.
    std::erase_if(openNotices(), [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    openNotices().push_back(box);
    // Connected before the box is shown, with the box itself as context, so the connection ends
    // with it.
    QObject::connect(box, &QDialog::finished, box, [box] {
        // The closing box still exists during `finished`, so its entry is not null yet and must be
        // matched by address. What remains is non-null, which the loop below relies on. With A, B
        // and C open, closing C brings B forward.
        std::erase_if(openNotices(), [box](const QPointer<QMessageBox>& open) { return open.isNull() || open == box; });
        for (auto it = openNotices().rbegin(); it != openNotices().rend(); ++it) {
            if ((*it)->isVisible()) {
                bringForward(*it);
                break;
            }
        }
    });
    // Shown first, because a window that is still hidden can't be activated.
    present(box);
    bringForward(box);
}

}  // namespace

Alerts& Alerts::shared() {
    if (Alerts* alerts = sharedAlerts()) return *alerts;
    static MessageBoxAlerts standard;
    return standard;
}

void Alerts::setShared(Alerts* alerts) {
    // Just the pointer is stored, so the object must outlive its time as the shared alerts.
    sharedAlerts() = alerts;
}

QMessageBox* MessageBoxAlerts::makeChoice(QWidget* window, const std::string& message, const std::string& information,
                                          const std::vector<std::string>& buttons,
                                          std::optional<int> destructiveIndex) {
    QMessageBox* box = makeBox(window, QMessageBox::Warning, message, information);
    // Position 0 answers for a box closed without a click, unless a "Cancel" button is found
    // below.
    int fallback = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string& title = buttons[i];
        bool destructive = destructiveIndex && *destructiveIndex == static_cast<int>(i);
        // For "Save", "Don't Save", "Cancel" with `destructiveIndex` 1 the roles are accept,
        // destructive and reject; Save becomes the default, Cancel the escape button, and the
        // fallback is 2.
        QMessageBox::ButtonRole role = destructive         ? QMessageBox::DestructiveRole
                                       : title == "Cancel" ? QMessageBox::RejectRole
                                                           : QMessageBox::AcceptRole;
        QPushButton* button = box->addButton(buttonTitle(title), role);
        // QMessageBox arranges buttons by role and platform, so the place on screen can't stand
        // for the position in `buttons`.
        button->setProperty(kIndexProperty, static_cast<int>(i));
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setAccessibleName(text(title));
        // Return answers the first choice that loses nothing: never Overwrite, Don't Save or Stop and Quit.
        const bool losesWork = destructive || title == "Don't Save" || title == "Stop and Quit";
        // For "Overwrite" (destructive) and "Cancel", the first is passed over and Cancel becomes
        // the default.
        if (!losesWork && !box->defaultButton()) box->setDefaultButton(button);
        if (title == "Cancel") {
            box->setEscapeButton(button);
            fallback = static_cast<int>(i);
        }
        if (title == "Don't Save") button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    }
    // Without a "Cancel" button Escape answers nothing, as with no escape button at all.
    if (std::find(buttons.begin(), buttons.end(), "Cancel") == buttons.end()) box->setEscapeButton(nullptr);
    box->setProperty(kFallbackProperty, fallback);
    return box;
}

int MessageBoxAlerts::chosenIndex(const QMessageBox* box) {
    // Null when the box closed without a button; the fallback stored on the box then answers.
    if (QAbstractButton* clicked = box->clickedButton()) {
        QVariant index = clicked->property(kIndexProperty);
        if (index.isValid()) return index.toInt();
    }
    return box->property(kFallbackProperty).toInt();
}

std::pair<std::string, std::string> MessageBoxAlerts::errorTexts(const std::exception& error) {
    // Errors of this system carry separate texts; a missing suggestion becomes an empty string,
    // and other exceptions give just `what()`.
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return {own->description(), own->recoverySuggestion().value_or("")};
    }
    return {error.what(), ""};
}

QCoro::Task<int> MessageBoxAlerts::choose(QWidget* window, std::string message, std::string information,
                                          std::vector<std::string> buttons, std::optional<int> destructiveIndex) {
    // The parameters are taken by value because a coroutine's reference parameters could dangle
    // once it suspends.
    QMessageBox* box = makeChoice(window, message, information, buttons, destructiveIndex);
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    DialogAwaiter<int> awaiter{
        .dialog = box,
        .read = [](QDialog& dialog, int) { return chosenIndex(static_cast<QMessageBox*>(&dialog)); },
        .fallback = box->property(kFallbackProperty).toInt(),
    };
    int chosen = co_await awaiter;
    co_return chosen;
}

QWidget* MessageBoxAlerts::showError(const std::exception& error, QWidget* window) {
    auto [message, information] = errorTexts(error);
    // Empty details are part of the match, so a notice with a details list is not reused for an
    // error.
    if (QMessageBox* shown = sameNotice(window, QMessageBox::Critical, message, information, "")) {
        bringForward(shown);
        return shown;
    }
    QMessageBox* box = makeBox(window, QMessageBox::Critical, message, information);
    presentNotice(box);
    // The box deletes itself on close, so a caller that keeps this pointer needs a `QPointer` or a
    // connection to its signals.
    return box;
}

QWidget* MessageBoxAlerts::showMessage(std::string message, std::string information, QWidget* window,
                                       std::string details) {
    if (QMessageBox* shown = sameNotice(window, QMessageBox::Information, message, information, details)) {
        bringForward(shown);
        return shown;
    }
    QMessageBox* box = makeBox(window, QMessageBox::Information, message, information);
    // Setting details adds the button that unfolds them, so a notice without any gets no such
    // button.
    if (!details.empty()) box->setDetailedText(text(details));
    presentNotice(box);
    return box;
}

QInputDialog* MessageBoxAlerts::makeNamePrompt(QWidget* window, const NamePrompt& prompt) {
    bool sheet = isShown(window);
    auto* dialog = new QInputDialog(sheet ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("namePrompt"));
    dialog->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(text(prompt.message));
    dialog->setLabelText(text(prompt.information));
    dialog->setTextValue(text(prompt.name));
    dialog->setOkButtonText(buttonTitle(prompt.acceptButton));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    // Room for a long file name at first.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        field->setMinimumWidth(kNameFieldWidth);
        field->setPlaceholderText(text(prompt.placeholder));
    }
    // A title bar cuts a long message short, so it shows above the information as well.
    if (auto* column = qobject_cast<QBoxLayout*>(dialog->layout())) {
        auto* message = new QLabel(text(prompt.message), dialog);
        message->setObjectName(QStringLiteral("namePromptMessage"));
        message->setWordWrap(true);
        QFont bold = message->font();
        bold.setWeight(QFont::DemiBold);
        message->setFont(bold);
        column->insertWidget(0, message);
    }
    // The texts may hold names of files: never taken as markup.
    for (QLabel* label : dialog->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    return dialog;
}

QCoro::Task<std::optional<std::string>> MessageBoxAlerts::askForName(QWidget* window, NamePrompt prompt) {
    DialogAwaiter<std::optional<std::string>> awaiter{
        .dialog = makeNamePrompt(window, prompt),
        .read = [](QDialog& dialog, int code) -> std::optional<std::string> {
            // Cancelling gives no value, while accepting an empty field gives an empty string;
            // callers must tell the two apart.
            if (code != QDialog::Accepted) return std::nullopt;
            return static_cast<QInputDialog&>(dialog).textValue().toStdString();
        },
    };
    std::optional<std::string> name = co_await awaiter;
    co_return name;
}

}  // namespace brindleaf
