#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/folders/folder_item.h"

namespace brindleaf {

// File operations on compared items. None of them replaces or deletes an existing item: every
// "fails if the target exists" step is an atomic no-replace rename, mkdir or exclusive create.
namespace FolderItemOperations {

class Failure : public Error {
public:
    enum Reason { invalidName, alreadyExists, missing };

    static Failure makeInvalidName(std::string name);
    static Failure makeAlreadyExists(std::string name);
    static Failure makeMissing(std::string name);

    Reason reason() const noexcept { return m_reason; }
    const std::string& name() const noexcept { return m_name; }
    bool operator==(const Failure& other) const noexcept {
        return m_reason == other.m_reason && m_name == other.m_name;
    }

private:
    Failure(Reason reason, std::string name, std::string description, std::string suggestion)
        : Error(std::move(description), std::move(suggestion)), m_reason(reason), m_name(std::move(name)) {}

    Reason m_reason;
    std::string m_name;
};

struct TransferItem {
    std::filesystem::path location;
    std::string relativePath;  // as shown in the comparison, "/" between components
    bool operator==(const TransferItem&) const = default;
};

struct TransferReport {
    std::vector<std::string> transferred;
    std::vector<std::string> skipped;   // the destination already holds an item of that name
    std::vector<std::string> failures;  // one text per failed item
    // Asked to stop (the application quits): the items after the one under way were not started.
    bool wasStopped = false;
    bool operator==(const TransferReport&) const = default;
};

// The trimmed name, or nothing when it is empty, "." or "..", or holds "/", ":" or NUL.
std::optional<std::string> validName(const std::string& name);

// Renames an item in its folder; a case-only rename works beside nothing but the item itself.
// Throws Failure or the system's error.
std::filesystem::path rename(const std::filesystem::path& item, const std::string& newName);

std::filesystem::path createFolder(const std::string& name, const std::filesystem::path& parent);

void copyModificationDate(const std::filesystem::path& source, const std::filesystem::path& target);

// Sets the date of the item and, when asked and the item is a real folder, of everything below it
// (links are changed themselves, never followed). Returns one text per item that failed.
std::vector<std::string> setModificationDate(FolderDate date, const std::filesystem::path& item,
                                             bool includingContents);

// Replaces the target's tags with the source's (an untagged source clears them).
void copyTags(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies or moves items into `destination`, keeping their folder structure when asked; items
// whose target exists are skipped, failures are collected. Never throws. The current work's stop
// token is checked between items, so a stop ends the run after the item under way;
// `itemFinished` is called on the working thread after each item.
TransferReport transfer(const std::vector<TransferItem>& items, const std::filesystem::path& destination,
                        bool keepingFolders, bool moving,
                        const std::function<void(const std::string& relativePath)>& itemFinished = {});

}  // namespace FolderItemOperations

}  // namespace brindleaf
