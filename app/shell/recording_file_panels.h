#pragma once

// A test stand-in for the open and save panels (header-only, tests only): records what was asked
// and answers from a queue; a panel without an answer is cancelled.

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/shell/file_panels.h"

namespace brindleaf::testing {

class RecordingFilePanels : public FilePanels {
public:
    RecordingFilePanels() { FilePanels::setShared(this); }
    ~RecordingFilePanels() override { FilePanels::setShared(nullptr); }

    QCoro::Task<std::vector<std::filesystem::path>> chooseToOpen(QWidget*, OpenPanelRequest request) override {
        opened.push_back(std::move(request));
        std::vector<std::filesystem::path> answer;
        if (!openAnswers.empty()) {
            answer = std::move(openAnswers.front());
            openAnswers.pop_front();
        }
        co_return answer;
    }
    // The items as `chooseToOpen` answers; the checkbox from `checkboxAnswers`, else as it started.
    QCoro::Task<OpenPanelChoice> chooseToOpenWithCheckbox(QWidget*, OpenPanelRequest request) override {
        OpenPanelChoice answer{.checkboxOn = request.checkboxOn};
        if (!checkboxAnswers.empty()) {
            answer.checkboxOn = checkboxAnswers.front();
            checkboxAnswers.pop_front();
        }
        opened.push_back(std::move(request));
        if (!openAnswers.empty()) {
            answer.items = std::move(openAnswers.front());
            openAnswers.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<std::filesystem::path>> chooseToSave(QWidget*, SavePanelRequest request) override {
        saved.push_back(std::move(request));
        std::optional<std::filesystem::path> answer;
        if (!saveAnswers.empty()) {
            answer = std::move(saveAnswers.front());
            saveAnswers.pop_front();
        }
        co_return answer;
    }

    std::vector<OpenPanelRequest> opened;
    std::vector<SavePanelRequest> saved;
    std::deque<std::vector<std::filesystem::path>> openAnswers;
    std::deque<bool> checkboxAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
};

}  // namespace brindleaf::testing
