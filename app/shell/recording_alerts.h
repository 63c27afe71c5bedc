/*
 * Takes the place of the shared alerts while an instance lives, so code that calls
 * `Alerts::shared()` reaches it without being told. Every call appends to `shown`, and the two
 * that need a reply then take the front of their queue. A test therefore fills `answers` or
 * `names` before it runs the code, and reads the records afterwards.
 */
#pragma once

// A test stand-in for the alerts (header-only, tests only): records what was asked and answers
// from a queue.

#include <deque>
#include <string>
#include <vector>

#include "app/shell/alerts.h"

namespace brindleaf::testing {

class RecordingAlerts : public Alerts {
public:
    struct Shown {
        std::string kind;  // "choose", "error", "message" or "name"
        std::string message;
        std::string information;
        // The empty defaults let a record name only the leading fields it has, as the error record
        // does with three.
        std::vector<std::string> buttons{};
        std::optional<int> destructiveIndex{};
        std::string details{};
        bool operator==(const Shown&) const = default;
    };

    RecordingAlerts() { Alerts::setShared(this); }
    // Sets null, not the alerts that were shared before, so recorders do not nest.
    ~RecordingAlerts() override { Alerts::setShared(nullptr); }

    QCoro::Task<int> choose(QWidget*, std::string message, std::string information, std::vector<std::string> buttons,
                            std::optional<int> destructiveIndex) override {
        shown.push_back({"choose", std::move(message), std::move(information), std::move(buttons), destructiveIndex});
        // Without a queued answer the first button counts as pressed. A test that wants another
        // button, such as a cancel, has to queue its index.
        int answer = 0;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    QWidget* showError(const std::exception& error, QWidget*) override {
        // Takes the texts from `MessageBoxAlerts`, so a test checks the wording that class derives
        // from the error.
        auto [message, information] = MessageBoxAlerts::errorTexts(error);
        shown.push_back({"error", message, information});
        return nullptr;
    }
    QWidget* showMessage(std::string message, std::string information, QWidget*, std::string details = {}) override {
        shown.push_back({"message", std::move(message), std::move(information), {}, {}, std::move(details)});
        return nullptr;
    }
    // Answered from `names`, else cancelled.
    QCoro::Task<std::optional<std::string>> askForName(QWidget*, NamePrompt prompt) override {
        // Copies the texts out first, because the next line moves the prompt away.
        shown.push_back({"name", prompt.message, prompt.information, {prompt.acceptButton, "Cancel"}});
        prompts.push_back(std::move(prompt));
        // Both an empty queue and a queued `nullopt` end up as a cancelled prompt.
        std::optional<std::string> answer;
        if (!names.empty()) {
            answer = names.front();
            names.pop_front();
        }
        co_return answer;
    }

    std::vector<Shown> shown;
    std::deque<int> answers;
    std::vector<NamePrompt> prompts;
    std::deque<std::optional<std::string>> names;
};

}  // namespace brindleaf::testing
