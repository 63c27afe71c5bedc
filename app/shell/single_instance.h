#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;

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
inline constexpr char kAccepted = 'A';
inline constexpr char kFinished = 'D';

// $XDG_RUNTIME_DIR/brindleaf-instance, else the socket in the private scratch folder; absent when
// neither can be used (the application then runs on its own).
std::optional<std::filesystem::path> socketPath();

// Whether the process at the other end of a connected local socket is the same user's.
bool peerIsUs(int fd);

// Sends the message to the instance listening at `socket`. Absent when none listens there;
// otherwise the launcher's exit status (0), after waiting when the message asks to.
std::optional<int> handOver(const Message& message, const std::filesystem::path& socket);

}  // namespace SingleInstance

// The running instance's end: accepts hand-overs from processes of the same user.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socket`, replacing what is there: the caller holds the instance lock and has found
    // nobody answering. False when the socket cannot be made.
    bool listen(const std::filesystem::path& socket);

signals:
    // A launch handed over; `ticket` tells the launcher when it may return (it is released by the
    // receiver once the request has been opened).
    void received(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    std::map<QObject*, std::shared_ptr<LaunchTicket>> m_tickets;
};

}  // namespace brindleaf
