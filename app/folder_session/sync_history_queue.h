#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace brindleaf {

// Records and forgets of one pair's sync history run one after another, in the order they were
// asked for, whichever window asked: a pending record can then neither rewrite a history that was
// forgotten after it was asked for, nor an older record overwrite a newer one. Places are taken on
// the main thread when the work is asked for; the work waits for its turn on its own thread.
class SyncHistoryQueue {
public:
    static SyncHistoryQueue& shared();

    struct Line;
    // A place in the line of one history file.
    struct Ticket {
        std::shared_ptr<Line> line;
        std::uint64_t number = 0;
    };
    Ticket enqueue(const std::filesystem::path& historyFile);

    // Holds the turn of a ticket from its construction, which waits for the earlier ones, to its
    // destruction, which lets the next one go (also when the work threw).
    class Turn {
    public:
        explicit Turn(const Ticket& ticket);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        const Ticket& m_ticket;
    };

    struct Line {
        std::mutex mutex;
        std::condition_variable turnChanged;
        std::uint64_t next = 0;
        std::uint64_t serving = 0;
    };

private:
    std::mutex m_mutex;
    std::map<std::filesystem::path, std::shared_ptr<Line>> m_lines;
};

}  // namespace brindleaf
