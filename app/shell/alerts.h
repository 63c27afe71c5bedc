#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace brindleaf {

// Questions, errors and notices put in front of the user. Sessions reach this through the
// interface so that tests answer without a modal loop; a real run uses `MessageBoxAlerts`.
// An alert is window-modal on `window` when that window is visible, else application-modal.
// Main thread.
class Alerts {
public:
    virtual ~Alerts() = default;

    // The position in `buttons` of the button the user chose. The first button is the default; a
    // button titled exactly "Cancel" answers Escape and one titled exactly "Don't Save" Ctrl+D;
    // the one at `destructiveIndex` is marked as destroying work.
    virtual QCoro::Task<int> choose(QWidget* window, std::string message, std::string information,
                                    std::vector<std::string> buttons, std::optional<int> destructiveIndex) = 0;
    // The error's description and recovery suggestion (for errors of this system), else its text.
    // The caller is not held until the user dismisses it; the alert shown is returned (nullptr
    // when none), so that its caller can follow when it goes.
    virtual QWidget* showError(const std::exception& error, QWidget* window) = 0;
    // `details`, when given, is kept behind a button of the alert, for a list too long to show
    // whole, such as every item that failed.
    virtual QWidget* showMessage(std::string message, std::string information, QWidget* window,
                                 std::string details = {}) = 0;

    // What a name prompt asks: the field starts with `name`, and shows `placeholder` while empty;
    // the buttons are `acceptButton` ("Save", "Rename" …), the default, and "Cancel".
    struct NamePrompt {
        std::string message{};
        std::string information{};
        std::string name{};
        std::string acceptButton{};
        std::string placeholder{};
        bool operator==(const NamePrompt&) const = default;
    };
    // A question with a one-line text field: the field's text as typed when the accept button
    // is chosen, else none.
    virtual QCoro::Task<std::optional<std::string>> askForName(QWidget* window, NamePrompt prompt) = 0;

    // The process-wide alerts; `MessageBoxAlerts` unless replaced.
    static Alerts& shared();
    // Replaces the shared alerts (not owned); nullptr restores the default.
    static void setShared(Alerts* alerts);
};

class MessageBoxAlerts : public Alerts {
public:
    QCoro::Task<int> choose(QWidget* window, std::string message, std::string information,
                            std::vector<std::string> buttons, std::optional<int> destructiveIndex) override;
    QWidget* showError(const std::exception& error, QWidget* window) override;
    QWidget* showMessage(std::string message, std::string information, QWidget* window,
                         std::string details = {}) override;
    QCoro::Task<std::optional<std::string>> askForName(QWidget* window, NamePrompt prompt) override;

    // The question as `choose` shows it, not yet shown; deleted when closed.
    static QMessageBox* makeChoice(QWidget* window, const std::string& message, const std::string& information,
                                   const std::vector<std::string>& buttons, std::optional<int> destructiveIndex);
    // The position of the button that closed `box`; the "Cancel" button's (else the first) when the
    // box was closed another way.
    static int chosenIndex(const QMessageBox* box);
    // The name prompt as `askForName` shows it, not yet shown; deleted when closed.
    static QInputDialog* makeNamePrompt(QWidget* window, const NamePrompt& prompt);
    // An error's texts: the message and the informative text.
    static std::pair<std::string, std::string> errorTexts(const std::exception& error);
};

}  // namespace brindleaf
