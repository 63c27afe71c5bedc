/*
 * Keeps one counted entry per archive path, so that comparisons share a single expansion. The
 * first expand() for an entry runs the expander with m_mutex unlocked; later callers sleep on
 * m_finished until the folder or the failure is stored in the entry. Each Holds must end in one
 * accept() or one release(), because both lower the counts and neither empties the Holds.
 */
#include "app/folder_session/archive_expansions.h"

#include <algorithm>

#include "app/folder_session/archive_registry.h"
#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/folders/archive_extractor.h"

namespace brindleaf {

ArchiveExpansions::ArchiveExpansions(Expander expander) : m_expander(std::move(expander)) {
    if (!m_expander) {
        m_expander = [](const std::filesystem::path& archive) {
            return ArchiveExtractor::extract(archive, ArchiveExtractor::scratchFolder());
        };
    }
    ArchiveRegistry::shared();  // made on the main thread, before any worker records a copy
}

ArchiveExpansions::~ArchiveExpansions() = default;

void ArchiveExpansions::reserve(const std::filesystem::path& archive, Holds& holds) {
    std::lock_guard lock(m_mutex);
    // Paths are compared as written, so two spellings of one file get two entries. A new key
    // starts with a null pointer, filled on the next line.
    std::shared_ptr<Entry>& slot = m_entries[archive];
    if (!slot) slot = std::make_shared<Entry>();
    // An archive on both sides is held once.
    if (std::find(holds.archives.begin(), holds.archives.end(), archive) == holds.archives.end()) {
        // The count rises once per archive listed in the Holds, matching the single decrement at
        // its end: reserve() followed by expand() with the same Holds leaves it at 1, and a second
        // comparison makes it 2.
        ++slot->holders;
        holds.archives.push_back(archive);
    }
}

std::filesystem::path ArchiveExpansions::expand(const std::filesystem::path& archive, Holds& holds) {
    // Runs before the lock is taken, as reserve() locks the same non-recursive mutex. The hold
    // keeps the entry in the table between the two locks.
    reserve(archive, holds);
    std::unique_lock lock(m_mutex);
    std::shared_ptr<Entry> entry = m_entries[archive];
    // Tested and set under one lock, so exactly one caller becomes the maker.
    const bool makes = !entry->started;
    entry->started = true;
    if (makes) {
        lock.unlock();
        std::optional<std::filesystem::path> folder;
        std::exception_ptr failure;
        // Read before expanding, so that add() can tell whether an ending came while the expander
        // ran.
        const std::uint64_t endings = ArchiveRegistry::shared().endings();
        try {
            folder = m_expander(archive);
        } catch (...) {
            // Kept until the entry is marked finished; leaving here would let waiting comparisons
            // sleep until they are stopped.
            failure = std::current_exception();
        }
        // Every copy is recorded as soon as it exists, so that quitting removes it even when its
        // comparison never returns to the main thread; one finished after the end goes at once.
        if (folder && !ArchiveRegistry::shared().add(*folder, endings)) {
            ArchiveExtractor::remove(*folder);
            // Cleared so that accept() can't hand out the folder just removed.
            folder.reset();
            failure = std::make_exception_ptr(CancellationError());
        }
        lock.lock();
        entry->folder = std::move(folder);
        entry->failure = failure;
        entry->finished = true;
        // One condition variable serves all archives, so waiters for other entries wake too, find
        // theirs unfinished and sleep again.
        m_finished.notify_all();
    } else if (!m_finished.wait(lock, currentStopToken(), [&] { return entry->finished; })) {
        // Reached only if the stop came while the entry was unfinished. The archive stays in the
        // Holds, which still has to be released.
        throw CancellationError();
    }
    if (entry->failure) std::rethrow_exception(entry->failure);
    return *entry->folder;
}

std::map<std::filesystem::path, std::filesystem::path> ArchiveExpansions::accept(const Holds& holds) {
    std::map<std::filesystem::path, std::filesystem::path> accepted;
    std::lock_guard lock(m_mutex);
    for (const std::filesystem::path& archive : holds.archives) {
        auto found = m_entries.find(archive);
        if (found == m_entries.end()) continue;
        Entry& entry = *found->second;
        --entry.holders;
        if (entry.folder) {
            entry.accepted = true;
            accepted.emplace(archive, *entry.folder);
        } else if (entry.holders == 0) {
            // An entry without a folder goes with its last holder, so a later comparison can try
            // again.
            m_entries.erase(found);
        }
    }
    return accepted;
}

void ArchiveExpansions::release(const Holds& holds) {
    std::vector<std::filesystem::path> unwanted;
    {
        std::lock_guard lock(m_mutex);
        for (const std::filesystem::path& archive : holds.archives) {
            auto found = m_entries.find(archive);
            if (found == m_entries.end()) continue;
            Entry& entry = *found->second;
            // With two holders, if one accepts and the other then releases, the count reaches 0
            // but the accepted copy stays.
            if (--entry.holders > 0 || entry.accepted) continue;
            // Released only after its worker returned, so an entry nobody holds has finished or
            // was never started.
            if (entry.folder) unwanted.push_back(*entry.folder);
            m_entries.erase(found);
        }
    }
    // Deleting runs outside the lock so that a large folder doesn't stall other callers. The
    // entries are already gone, so a new request makes a fresh copy.
    for (const std::filesystem::path& folder : unwanted) {
        ArchiveRegistry::shared().forget(folder);
        ArchiveExtractor::remove(folder);
    }
}

std::size_t ArchiveExpansions::entryCount() const {
    std::lock_guard lock(m_mutex);
    // Accepted entries count even with no holders, as they are never erased.
    return m_entries.size();
}

}  // namespace brindleaf
