#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "core/base/files.h"

class QLocalSocket;
class QSocketNotifier;

namespace brindleaf {

class LaunchTicket;

// One instance per user session: a later launch hands its arguments to the running instance over
// a local socket in a folder only the user can enter, and exits; with "--wait" it returns only once
// what was opened for it is finished.
namespace SingleInstance {

// What a launch hands over. Arguments and the folder travel as bytes, so any file name survives.
struct Message {
    std::vector<std::string> arguments{};  // without the program path
    std::string currentDirectory{};
    bool wait = false;
    bool service = false;  // the desktop entry's "Compare with Brindleaf": the arguments are the items
    bool operator==(const Message&) const = default;
};

std::string encode(const Message& message);
// Absent for anything that is not a complete, well-formed message.
std::optional<Message> decode(std::string_view bytes);

inline constexpr std::uint32_t kMaximumMessageSize = 1024 * 1024;
// The instance answers a message with kAccepted; the launcher, if it has not given up by then,
// confirms with kConfirmed, and only a confirmed message is carried out. A launch that gave up on
// a busy or stopped instance is thus never opened later behind its back.
inline constexpr char kAccepted = 'A';
inline constexpr char kConfirmed = 'C';
inline constexpr char kFinished = 'D';
inline constexpr char kFailed = 'F';  // finished, but what was opened did not do its work

// $XDG_RUNTIME_DIR/brindleaf-instance, else the socket in the private scratch folder; absent when
// neither can be used (the application then runs on its own).
std::optional<std::filesystem::path> socketPath();

// Whether the process at the other end of a connected local socket is the same user's.
bool peerIsUs(int fd);

// How long a launch waits for the running instance to take its message: a busy instance must not
// hold the launcher for ever.
inline constexpr std::chrono::milliseconds kAnswerTime{5000};

// Sends the message to the instance listening at `socket`. Absent when none listens there;
// otherwise the launcher's exit status: 0, after waiting when the message asks to; 1 when what was
// opened for a waiting launch did not do its work or the instance ended before it was done; or 2 (with a
// message on standard error) when the instance does not take the message within `answerTime`.
std::optional<int> handOver(const Message& message, const std::filesystem::path& socket,
                            std::chrono::milliseconds answerTime = kAnswerTime);

}  // namespace SingleInstance

// The running instance's end: accepts hand-overs from processes of the same user. It keeps
// listening whatever its callers do: connections that have not handed over a message are bounded
// and dropped when idle, and running out of descriptors only pauses accepting.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kMaximumWaitingConnections = 32;
    static constexpr std::chrono::milliseconds kIdleLimit{5000};

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socket`, replacing a socket that is there: the caller holds the instance lock and
    // has found nobody answering. Anything else at the path is left alone (with a warning). False
    // when the socket cannot be made.
    bool listen(const std::filesystem::path& socket);

    // How long a connection may stay without handing over its message (tests shorten it).
    void setIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }
    // Connections that have not yet handed over a confirmed message.
    std::size_t waitingCount() const { return m_waiting.size(); }

signals:
    // A launch handed over; `ticket` tells the launcher when it may return (it is released by the
    // receiver once the request has been opened).
    void received(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket);

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void take(QLocalSocket* socket, SingleInstance::Message message);

    void resumeAcceptingLater();

    files::FileDescriptor m_listener;
    QSocketNotifier* m_notifier = nullptr;
    std::filesystem::path m_path;
    struct stat m_socketStatus {};
    std::chrono::milliseconds m_idleLimit = kIdleLimit;
    std::set<QObject*> m_waiting;
    // Messages answered but not yet confirmed by their launcher.
    std::map<QObject*, SingleInstance::Message> m_offered;
    std::map<QObject*, std::shared_ptr<LaunchTicket>> m_tickets;
};

}  // namespace brindleaf
