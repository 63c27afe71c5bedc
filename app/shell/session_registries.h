#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "core/base/pane_side.h"
#include "core/base/uuid.h"

class QWidget;

namespace brindleaf {

// What the quit confirmation needs of a text comparison session.
class RegisteredComparisonSession {
public:
    virtual ~RegisteredComparisonSession() = default;
    virtual bool isPaneDirty(PaneSide side) const = 0;
    // A pane is being written to its file.
    virtual bool isSavingAnyPane() const { return false; }
};

// A changed file of a folder comparison that a comparison window opened from it can step to.
struct FolderChangedFile {
    // The entry's path inside the folder comparison.
    std::string relativePath;
    // The file on each side, absent where that side has no plain file (or none that can be opened yet).
    std::optional<std::filesystem::path> left;
    std::optional<std::filesystem::path> right;
    bool operator==(const FolderChangedFile&) const = default;
};

// What the window opener and the comparison windows need of a folder comparison session.
class RegisteredFolderSession {
public:
    virtual ~RegisteredFolderSession() = default;
    virtual Uuid sessionId() const = 0;
    // The session's window, absent once it is gone.
    virtual QWidget* sessionWindow() const = 0;
    // At least one side has no folder yet.
    virtual bool isAwaitingFolder() const = 0;
    virtual void acceptFolder(const std::filesystem::path& folder, PaneSide preferring) = 0;
    // The changed file after (`forward`) or before `relativePath` among the folder window's shown
    // rows, absent past either end; a path that is no longer listed steps from where it would sort.
    virtual std::optional<FolderChangedFile> adjacentChangedFile(const std::string& relativePath,
                                                                 bool forward) const = 0;
};

// Sessions listed without being owned: an entry reads as gone once its session is destroyed, and
// gone entries are dropped at the next registration.
template <class Interface>
class WeakSessionList {
public:
    template <class Session>
    void add(Session* session) {
        std::erase_if(m_entries, [](const Entry& entry) { return entry.object.isNull(); });
        m_entries.push_back({QPointer<QObject>(session), static_cast<Interface*>(session)});
    }
    // The live sessions in registration order.
    std::vector<Interface*> live() const {
        std::vector<Interface*> sessions;
        for (const Entry& entry : m_entries) {
            if (!entry.object.isNull()) sessions.push_back(entry.session);
        }
        return sessions;
    }
    std::size_t entryCount() const noexcept { return m_entries.size(); }

private:
    struct Entry {
        QPointer<QObject> object;
        Interface* session;
    };
    std::vector<Entry> m_entries;
};

// The text comparison sessions, for the quit confirmation (main thread).
class SessionRegistry {
public:
    static SessionRegistry& shared();

    // Called by every text comparison session when it is made; `Session` is a QObject.
    template <class Session>
    void registerSession(Session* session) {
        m_sessions.add(session);
    }
    // The live sessions with an unsaved left or right pane, in registration order.
    std::vector<RegisteredComparisonSession*> sessionsWithUnsavedChanges() const;
    // Unsaved panes over those sessions.
    int unsavedPaneCount() const;
    // A live session is writing a pane to its file.
    bool isSaving() const;

private:
    WeakSessionList<RegisteredComparisonSession> m_sessions;
};

// The folder comparison sessions (main thread).
class FolderSessionRegistry {
public:
    static FolderSessionRegistry& shared();

    template <class Session>
    void registerSession(Session* session) {
        m_sessions.add(session);
    }
    RegisteredFolderSession* session(const Uuid& id) const;
    // The waiting session whose visible window is frontmost; earlier registration breaks ties, and
    // a window missing from the front-to-back order ranks after all others.
    RegisteredFolderSession* sessionAwaitingFolder() const;
    // Hands a single folder to a waiting folder window; false for two folders or none, or when no
    // window waits (the caller then opens a new one).
    bool offer(const std::optional<std::filesystem::path>& left, const std::optional<std::filesystem::path>& right);

    // The top-level windows front to back; by default the activation history.
    void setWindowOrder(std::function<std::vector<QWidget*>()> order) { m_windowOrder = std::move(order); }

private:
    WeakSessionList<RegisteredFolderSession> m_sessions;
    std::function<std::vector<QWidget*>()> m_windowOrder;
};

// Things that quitting would lose or cut off half-way besides unsaved comparison panes: unsaved
// merges, and a sync, folder merge or patch application that is still running.
class QuitParticipant {
public:
    virtual ~QuitParticipant() = default;
    // Files whose changes are lost on quit.
    virtual int unsavedFileCount() const { return 0; }
    // True while work runs that quitting would stop part-way.
    virtual bool isRunningWork() const { return false; }
};

class QuitParticipants {
public:
    static QuitParticipants& shared();
    template <class Participant>
    void registerParticipant(Participant* participant) {
        m_participants.add(participant);
    }
    int unsavedFileCount() const;
    int runningWorkCount() const;

private:
    WeakSessionList<QuitParticipant> m_participants;
};

}  // namespace brindleaf
