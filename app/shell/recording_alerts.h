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
        std::string kind;  // "choose", "error" or "message"
        std::string message;
        std::string information;
        std::vector<std::string> buttons{};
        std::optional<int> destructiveIndex{};
        bool operator==(const Shown&) const = default;
    };

    RecordingAlerts() { Alerts::setShared(this); }
    ~RecordingAlerts() override { Alerts::setShared(nullptr); }

    QCoro::Task<int> choose(QWidget*, std::string message, std::string information, std::vector<std::string> buttons,
                            std::optional<int> destructiveIndex) override {
        shown.push_back({"choose", std::move(message), std::move(information), std::move(buttons), destructiveIndex});
        int answer = 0;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    QWidget* showError(const std::exception& error, QWidget*) override {
        auto [message, information] = MessageBoxAlerts::errorTexts(error);
        shown.push_back({"error", message, information});
        return nullptr;
    }
    QWidget* showMessage(std::string message, std::string information, QWidget*) override {
        shown.push_back({"message", std::move(message), std::move(information)});
        return nullptr;
    }

    std::vector<Shown> shown;
    std::deque<int> answers;
};

}  // namespace brindleaf::testing
