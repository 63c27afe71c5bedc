#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brindleaf {

// The archive expansions of one folder window, made or under way. A comparison's worker asks
// for an archive's expansion; when another comparison of the window is already expanding it, the
// worker waits for that copy instead of making a second one. Every comparison holds what it
// asked for until it ends: it then accepts its copies (the window keeps them) or releases them,
// and a copy that no comparison holds and none accepted is removed at once, whichever way its
// comparison ended. Expanding runs on the workers' threads; accepting and releasing on the main
// thread, after the worker has returned.
class ArchiveExpansions {
public:
    // What one comparison holds: the archives it asked for, in order.
    struct Holds {
        std::vector<std::filesystem::path> archives;
    };

    // Makes the expansion folder of an archive; tests replace it. Defaults to
    // `ArchiveExtractor::extract` into the scratch folder.
    using Expander = std::function<std::filesystem::path(const std::filesystem::path& archive)>;

    explicit ArchiveExpansions(Expander expander = {});
    ~ArchiveExpansions();

    // Holds `archive` for a comparison about to start, so that a copy under way for an earlier
    // comparison stays for it even before its worker asks. Main thread.
    void reserve(const std::filesystem::path& archive, Holds& holds);
    // The expansion folder of `archive`, made now or by a comparison already at it, and held by
    // `holds`. Throws what the expansion threw, or CancellationError when the calling work is
    // stopped while it waits for another comparison's expansion.
    std::filesystem::path expand(const std::filesystem::path& archive, Holds& holds);

    // The comparison's result was taken: its copies stay for the window's life. The archives it
    // held with their folders.
    std::map<std::filesystem::path, std::filesystem::path> accept(const Holds& holds);
    // The comparison ended without its result being taken.
    void release(const Holds& holds);

    // Archives being expanded or held right now (for tests).
    std::size_t entryCount() const;

private:
    struct Entry {
        int holders = 0;
        bool started = false;
        bool finished = false;
        bool accepted = false;
        std::optional<std::filesystem::path> folder;
        std::exception_ptr failure;
    };

    Expander m_expander;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_finished;
    std::map<std::filesystem::path, std::shared_ptr<Entry>> m_entries;
};

}  // namespace brindleaf
