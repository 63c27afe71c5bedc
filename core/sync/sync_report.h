#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/sync/sync_model.h"

namespace brindleaf {

// What happened to one operation of a sync run.
struct SyncOutcome {
    struct Result {
        enum class Kind { skipped, failed, done, notRun };
        Kind kind = Kind::done;
        // The reason of `skipped`, the message of `failed`; empty otherwise.
        std::string text;

        static Result skipped(std::string reason) { return {Kind::skipped, std::move(reason)}; }
        static Result failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Result done() { return {Kind::done, {}}; }
        static Result notRun() { return {Kind::notRun, {}}; }
        bool operator==(const Result&) const = default;
    };

    SyncOperation operation;
    Result result;

    bool operator==(const SyncOutcome&) const = default;
};

// The record of one sync run, from which the log is written.
struct SyncReport {
    SyncMode mode;
    std::filesystem::path left;
    std::filesystem::path right;
    std::vector<SyncOutcome> outcomes;
    std::vector<SyncConflict> conflicts;
    Date started{};
    Date finished{};
    bool wasStopped = false;

    int doneCount() const { return count(SyncOutcome::Result::Kind::done); }
    int skippedCount() const { return count(SyncOutcome::Result::Kind::skipped); }
    int failedCount() const { return count(SyncOutcome::Result::Kind::failed); }
    int notRunCount() const { return count(SyncOutcome::Result::Kind::notRun); }

    // The plain-text log: header, result line, one line per outcome and per conflict.
    std::string logText() const;

    // Writes the log into a new file "Sync <local date> at <time>.log" in `folder` (made when
    // missing) and returns its path. A second run within the same second gets " (2)" and so on;
    // an earlier log is never replaced. Throws on failure, leaving nothing partial.
    std::filesystem::path writeLog(const std::filesystem::path& folder) const;

    // The file name without a counter, in the current time zone.
    static std::string logFileName(const Date& started, int counter = 1);

    bool operator==(const SyncReport&) const = default;

private:
    int count(SyncOutcome::Result::Kind kind) const;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SyncOutcome::Result> {
    std::size_t operator()(const brindleaf::SyncOutcome::Result& result) const noexcept {
        return std::hash<std::string>()(result.text) * 31 + static_cast<std::size_t>(result.kind);
    }
};

template <>
struct std::hash<brindleaf::SyncOutcome> {
    std::size_t operator()(const brindleaf::SyncOutcome& outcome) const noexcept {
        return std::hash<std::string>()(outcome.operation.id()) * 31 +
               std::hash<brindleaf::SyncOutcome::Result>()(outcome.result);
    }
};
