/*
 * Runs a merge session over a real result editor, with its questions answered from a queue instead
 * of by a person. Tests build marker texts or write files, start a load through the fixture and
 * get its failure as an optional string, since the helpers run the coroutines to their end before
 * they return. Questions and beeps are recorded on the way, so a test queues its answers first and
 * checks afterwards what was asked. Edits and caret moves go through the editor's text view.
 */
#pragma once

// A merge session over the real result editor, for the merge tests only (header-only).

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoroTask>

#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/shell/app_test.h"
#include "core/base/unicode.h"

namespace brindleaf::testing {

// base "a\nb\nc\n"-style texts: one conflict block per changed middle line.
inline std::string conflictedText(int blocks, bool withBase = true, const std::string& lineEnd = "\n") {
    // One block with a base gives the lines "same 1", "<<<<<<< mine", "L1", "||||||| base", "B1",
    // "=======", "R1", ">>>>>>> theirs" and "end". Zero blocks give the "end" line alone.
    std::string text;
    for (int i = 1; i <= blocks; ++i) {
        const std::string n = std::to_string(i);
        text += "same " + n + lineEnd + "<<<<<<< mine" + lineEnd + "L" + n + lineEnd;
        if (withBase) text += "||||||| base" + lineEnd + "B" + n + lineEnd;
        text += "=======" + lineEnd + "R" + n + lineEnd + ">>>>>>> theirs" + lineEnd;
    }
    return text + "end" + lineEnd;
}

// Waiting on a task that throws would never return, so the failure is caught inside a coroutine.
inline QCoro::Task<std::optional<std::string>> catching(QCoro::Task<> task) {
    std::optional<std::string> failure;
    try {
        co_await std::move(task);
    } catch (const Error& error) {
        failure = error.description();
    }
    co_return failure;
}

// Runs a load to its end: the failure's description, or none.
inline std::optional<std::string> failureOf(QCoro::Task<> task) {
    return QCoro::waitFor(catching(std::move(task)));
}

class MergeTest : public AppTest {
protected:
    struct Question {
        std::string message;
        std::string information;
        std::string action;
        bool operator==(const Question&) const = default;
    };

    MergeTest() {
        auto made = std::make_unique<MergeEditorController>();
        // Taken before the move: the session becomes the editor's owner, and `made` is null
        // afterwards.
        editor = made.get();
        session = std::make_unique<MergeSession>(std::move(made));
        session->setBeep([this] { ++beeps; });
        session->setConfirm(
            [this](std::string message, std::string information, std::string action) -> QCoro::Task<bool> {
                // The question is recorded before it is answered. With the queue empty the answer
                // is yes, so only a test that wants a no has to queue one.
                questions.push_back({std::move(message), std::move(information), std::move(action)});
                bool yes = true;
                if (!answers.empty()) {
                    yes = answers.front();
                    answers.pop_front();
                }
                co_return yes;
            });
    }

    // The qualified name reaches the free function. Without it the call would find this member
    // again and never end.
    static std::optional<std::string> failureOf(QCoro::Task<> task) { return testing::failureOf(std::move(task)); }

    std::optional<std::string> startFiles(std::optional<std::filesystem::path> base, std::filesystem::path left,
                                          std::filesystem::path right,
                                          std::optional<std::filesystem::path> output = std::nullopt) {
        std::optional<MergeInput> baseInput;
        if (base) baseInput = MergeInput::file(*base);
        return failureOf(
            session->start(baseInput, MergeInput::file(std::move(left)), MergeInput::file(std::move(right)), output));
    }

    std::optional<std::string> resolve(const std::filesystem::path& file) {
        return failureOf(session->resolveConflicts(file));
    }

    bool save() { return QCoro::waitFor(session->save()); }

    std::string text() const { return unicode::toUtf8(editor->text()); }

    // Units [at, at + removed) of the result become `typed`, as an edit of the user's.
    void edit(int at, int removed, std::u16string_view typed) { editor->textView()->replaceAsUser(at, removed, typed); }
    void typeAtCaret(std::u16string_view typed) { edit(editor->textView()->selection().position, 0, typed); }
    void placeCaret(std::size_t at) { editor->textView()->setSelection(PaneSelection::caret(static_cast<int>(at))); }

    static std::string bytesOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        // A file that can't be opened reads as an empty string. Binary mode keeps line ends as
        // they are on disk.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    MergeEditorController* editor = nullptr;
    std::unique_ptr<MergeSession> session;
    int beeps = 0;
    std::vector<Question> questions;
    std::deque<bool> answers;
};

}  // namespace brindleaf::testing
