/*
 * Passes a launch's arguments to an already running process over a Unix socket and gives the
 * launcher its exit status. `handOver` is the launcher's side: it sends the encoded message, waits
 * for the acceptance, confirms it and, for a waiting launch, blocks until a closing byte comes.
 * `InstanceServer` is the other side: `accept` admits connections, `readFrom` gathers a message,
 * answers it and holds it until the confirmation, and `take` ties it to a ticket whose end sends
 * the closing byte. The server's collections, keyed by socket, show which stage a connection has
 * reached. Both sides must agree on the framing in `encode` and `decode` and on the order of the
 * one-byte replies.
 */
#include "app/shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include "app/shell/launch_ticket.h"
#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/xdg.h"

namespace brindleaf {

namespace SingleInstance {

namespace {

// Opens the body, right after the length; `decode` refuses a message that lacks it.
constexpr std::string_view kMagic = "BRINDLEAF-LAUNCH-1";

// Highest byte first, whatever the machine's own order: 258 becomes the bytes 0, 0, 1, 2.
// `Reader::number` and `readFrom` put it together the same way.
void putNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void putBytes(std::string& out, std::string_view bytes) {
    putNumber(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Takes fields off the front of `rest`. `failed` is never reset, so a caller may read several
// fields and check once at the end; values read after a failure mean nothing.
struct Reader {
    std::string_view rest;
    bool failed = false;

    std::uint32_t number() {
        if (rest.size() < 4) {
            failed = true;
            return 0;
        }
        std::uint32_t value = 0;
        // The cast to unsigned matters where `char` is signed: a byte of 0xff would otherwise
        // widen to all ones and overwrite the higher bytes.
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        rest.remove_prefix(4);
        return value;
    }
    std::string bytes() {
        std::uint32_t size = number();
        // The claimed length is held against what is really there before anything is copied, so a
        // false length cannot cause a large allocation.
        if (failed || size > rest.size()) {
            failed = true;
            return {};
        }
        std::string value(rest.substr(0, size));
        rest.remove_prefix(size);
        return value;
    }
};

// False for the end of the stream as well as for an error. On a non-blocking descriptor "nothing
// there yet" is such an error, so wait with `waitFor` first.
bool readByte(int fd, char& byte) {
    for (;;) {
        ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) return true;
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

using Deadline = std::chrono::steady_clock::time_point;

// Waits until `fd` is ready for `events` or the deadline passes; false on the deadline.
bool waitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        // Worked out anew each round, so that interruptions by signals do not stretch the wait.
        // Less than a whole millisecond rounds down to 0 and counts as passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        // Also true when the other end has hung up; the read or write that follows finds that out.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the next call reports the error
    }
}

enum class Sent { sent, failed, timedOut };

// Sends everything, in as many pieces as the socket takes. The deadline is looked at only when the
// socket's buffer is full.
Sent writeBefore(int fd, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a peer that has hung up would raise SIGPIPE and by
        // default end the process; this way it is an ordinary error.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return Sent::timedOut;
        } else {
            return Sent::failed;
        }
    }
    return Sent::sent;
}

// A status rather than an absent value: an instance exists, so the launcher is to exit instead of
// running on its own.
std::optional<int> doesNotAnswer() {
    std::fputs("brindleaf: the running Brindleaf doesn't answer\n", stderr);
    return 2;
}

}  // namespace

// The kernel supplies the peer's user, so the peer cannot simply claim one. When it cannot be
// asked, the peer counts as a stranger.
bool peerIsUs(int fd) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

// The layout is length, magic, argument count, each argument with its length, the folder with its
// length, and one byte of flags. For the single argument "a" and no folder the body is 18 + 4 + 5
// + 4 + 1 = 32 bytes, and the leading length says 32, not counting its own 4 bytes.
std::string encode(const Message& message) {
    std::string body(kMagic);
    putNumber(body, static_cast<std::uint32_t>(message.arguments.size()));
    for (const std::string& argument : message.arguments) putBytes(body, argument);
    putBytes(body, message.currentDirectory);
    // Bit 0 is `wait` and bit 1 is `service`, so both together give 3, the highest value `decode`
    // takes.
    body.push_back(static_cast<char>((message.wait ? 1 : 0) | (message.service ? 2 : 0)));
    std::string framed;
    putNumber(framed, static_cast<std::uint32_t>(body.size()));
    return framed + body;
}

std::optional<Message> decode(std::string_view bytes) {
    Reader reader{bytes};
    std::uint32_t size = reader.number();
    // The length must match exactly; bytes left over are refused just as missing ones are.
    if (reader.failed || size != reader.rest.size() || size > kMaximumMessageSize) return std::nullopt;
    if (!reader.rest.starts_with(kMagic)) return std::nullopt;
    reader.rest.remove_prefix(kMagic.size());
    Message message;
    std::uint32_t count = reader.number();
    // Each argument takes at least the 4 bytes of its length, so a higher count cannot be true.
    // With 40 bytes left, 11 arguments are refused before the loop starts.
    if (reader.failed || count > reader.rest.size() / 4) return std::nullopt;
    for (std::uint32_t i = 0; i < count && !reader.failed; ++i) message.arguments.push_back(reader.bytes());
    message.currentDirectory = reader.bytes();
    // Exactly the flags byte must remain.
    if (reader.failed || reader.rest.size() != 1) return std::nullopt;
    unsigned char flags = static_cast<unsigned char>(reader.rest[0]);
    if (flags > 3) return std::nullopt;
    message.wait = (flags & 1) != 0;
    message.service = (flags & 2) != 0;
    return message;
}

// Launcher and instance each work the path out for themselves, so the same environment must lead
// both to the same place.
std::optional<std::filesystem::path> socketPath() {
    std::filesystem::path path;
    struct stat info {};
    // `lstat` makes a symbolic link fail the folder test. The mask 077 refuses any permission for
    // group or others: 0700 passes, 0750 falls back to the scratch folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder is the user's own, closed to others; anything else is not trusted.
    if (runtime && runtime[0] == '/' && ::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
        path = std::filesystem::path(runtime) / "brindleaf-instance";
    } else {
        try {
            path = xdg::scratchFolder("Instance") / "socket";
        } catch (const Error&) {
            return std::nullopt;
        }
    }
    // The address field has a fixed size and needs room for the closing null byte, so a path that
    // would fill it entirely is already too long.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

// An absent result tells the caller to carry on as if no instance were there; a number is for the
// launcher to exit with.
std::optional<int> handOver(const Message& message, const std::filesystem::path& socket,
                            std::chrono::milliseconds answerTime) {
    files::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.native().size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
    // One deadline covers sending, the wait for the answer and the confirmation, so together they
    // take about `answerTime`, not three times that.
    const Deadline deadline = std::chrono::steady_clock::now() + answerTime;
    int connected;
    do connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    // A full backlog: someone listens there but takes no one in.
    if (connected != 0 && errno == EAGAIN) return doesNotAnswer();
    // Checked before the first byte goes out, so another user's process listening there learns
    // nothing of the arguments.
    if (connected != 0 || !peerIsUs(fd.get())) return std::nullopt;
    switch (writeBefore(fd.get(), encode(message), deadline)) {
        case Sent::sent: break;
        case Sent::failed: return std::nullopt;
        case Sent::timedOut: return doesNotAnswer();
    }
    if (!waitFor(fd.get(), POLLIN, deadline)) return doesNotAnswer();
    char reply = 0;
    // No acknowledgement: the instance went away while taking the message; run on our own.
    if (!readByte(fd.get(), reply) || reply != kAccepted) return std::nullopt;
    // Past this point the instance opens what was asked. Giving up before it, the launcher hangs up
    // unconfirmed, and the instance drops the message.
    switch (writeBefore(fd.get(), std::string_view(&kConfirmed, 1), deadline)) {
        case Sent::sent: break;
        case Sent::failed: return std::nullopt;
        case Sent::timedOut: return doesNotAnswer();
    }
    // A launch that doesn't wait ends once its confirmation is written, not once the request has
    // been opened.
    if (!message.wait) return 0;
    // What was opened for a waiting launch takes as long as the user likes.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // `readByte` takes "nothing there yet" for the end, so on a non-blocking socket the loop below
    // would stop at once and report 1.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    // Waits until the instance says the window is finished, or closes the connection by ending.
    while (readByte(fd.get(), reply)) {
        // Any byte other than these two is skipped, and the wait goes on.
        if (reply == kFinished) return 0;
        if (reply == kFailed) return 1;
    }
    // Nothing says the work was done (git mergetool would take the file as resolved).
    return 1;
}

}  // namespace SingleInstance

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
    // Only our own socket goes: a later instance may already listen at the path.
    struct stat status {};
    // `m_listener` is empty unless `listen` succeeded, so a server that never listened removes
    // nothing. Device and inode together identify the socket file recorded back then.
    if (m_listener && ::lstat(m_path.c_str(), &status) == 0 && status.st_ino == m_socketStatus.st_ino &&
        status.st_dev == m_socketStatus.st_dev) {
        ::unlink(m_path.c_str());
    }
}

// The members that mark the server as listening are set only after every step has worked; on
// failure `m_listener` stays empty and the destructor leaves the path alone.
bool InstanceServer::listen(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
    files::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return false;
    auto bindTo = [&] { return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
    if (!bindTo()) {
        if (errno != EADDRINUSE) return false;
        // The caller holds the instance lock and found nobody answering, so a socket there was
        // left by a crash. Anything else is someone's file.
        struct stat status {};
        if (::lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
            qWarning(
                "brindleaf: “%s” is in the way of the instance socket; it is left as it is, and this "
                "Brindleaf runs on its own",
                socket.c_str());
            return false;
        }
        if (::unlink(socket.c_str()) != 0 || !bindTo()) return false;
    }
    // The mode is narrowed before `listen`, since connections are refused until then. The file's
    // status is kept so that the destructor can recognize it.
    if (::chmod(socket.c_str(), 0600) != 0 || ::listen(fd.get(), 64) != 0 ||
        ::lstat(socket.c_str(), &m_socketStatus) != 0) {
        ::unlink(socket.c_str());
        return false;
    }
    m_listener = std::move(fd);
    m_path = socket;
    m_notifier = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::accept);
    return true;
}

// A connection still waiting keeps the listener readable, so the notifier would fire over and over
// while descriptors are short. It therefore rests for 100 ms before the next try.
void InstanceServer::resumeAcceptingLater() {
    m_notifier->setEnabled(false);
    QTimer::singleShot(std::chrono::milliseconds(100), this, [this] {
        m_notifier->setEnabled(true);
        accept();
    });
}

// Takes in all pending connections and returns when none is left or a pause is needed.
void InstanceServer::accept() {
    for (;;) {
        const int fd = ::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors or memory for the moment: try again soon, still listening.
            if (errno != EAGAIN && errno != EWOULDBLOCK) resumeAcceptingLater();
            return;
        }
        // A refused launcher sees the connection close and gets an absent result from `handOver`.
        // Launches already carried out don't count towards the limit, as `take` removes them from
        // `m_waiting`.
        if (!SingleInstance::peerIsUs(fd) || m_waiting.size() >= kMaximumWaitingConnections) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        // Until this succeeds the descriptor has no owner and must be closed by hand; afterwards
        // the socket object closes it.
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_waiting.insert(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_waiting.erase(socket);
            m_offered.erase(socket);
        });
        // Runs once from the moment of acceptance; arriving data does not extend it. A connection
        // that `take` has removed from `m_waiting` stays open, as a waiting launch may last much
        // longer.
        QTimer::singleShot(m_idleLimit, socket, [this, socket] {
            if (!m_waiting.contains(socket)) return;
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // For bytes that arrived before the signal was connected; with none there, it just
        // returns.
        readFrom(socket);
    }
}

// Works in two stages: while the socket has no entry in `m_offered`, bytes are gathered into a
// message; once it has one, the next byte must be the confirmation.
void InstanceServer::readFrom(QLocalSocket* socket) {
    if (auto offered = m_offered.find(socket); offered != m_offered.end()) {
        char byte = 0;
        if (socket->read(&byte, 1) != 1) return;
        // Only the confirmation may follow a message.
        if (byte != SingleInstance::kConfirmed) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        SingleInstance::Message message = std::move(offered->second);
        m_offered.erase(offered);
        take(socket, std::move(message));
        return;
    }
    // A message may arrive in pieces, so what has come so far is kept on the socket itself between
    // calls and goes away with it.
    QByteArray buffer = socket->property("brindleafBuffer").toByteArray() + socket->readAll();
    if (buffer.size() < 4) {
        socket->setProperty("brindleafBuffer", buffer);
        return;
    }
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(buffer[i]);
    // Refused as soon as the length is known, before the rest is gathered. The bound also keeps
    // `size + 4` below from overflowing.
    if (size > SingleInstance::kMaximumMessageSize) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // With a length of 32, 36 bytes are needed; after 20, the pieces are put aside until more
    // come.
    if (static_cast<std::uint32_t>(buffer.size()) < size + 4) {
        socket->setProperty("brindleafBuffer", buffer);
        return;
    }
    socket->setProperty("brindleafBuffer", QByteArray());
    std::optional<SingleInstance::Message> message =
        SingleInstance::decode(std::string_view(buffer.constData(), static_cast<std::size_t>(size) + 4));
    if (!message) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Carried out once the launcher confirms; a launcher that gave up meanwhile has hung up, and its
    // connection goes with the message (or when the idle limit passes).
    m_offered.insert_or_assign(socket, std::move(*message));
    // The message is already in `m_offered` when the answer goes out, so the confirmation finds it
    // there.
    socket->write(&SingleInstance::kAccepted, 1);
    socket->flush();
}

void InstanceServer::take(QLocalSocket* socket, SingleInstance::Message message) {
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // From here neither the idle limit nor the count of waiting connections applies.
    m_waiting.erase(socket);
    // A probe of a starting instance (no arguments, nothing asked) only checks that we are here.
    auto ticket = std::make_shared<LaunchTicket>();
    // Kept until it finishes (or the launcher hangs up), whoever else lets go of it.
    m_tickets.insert_or_assign(socket, ticket);
    // When the launcher hangs up, its socket is deleted, and the server lets go of the ticket
    // here.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_tickets.erase(socket); });
    // Turns null when the socket is deleted, so a ticket that finishes after the launcher has gone
    // writes nothing. The plain `socket` pointer serves below only as a key.
    QPointer<QLocalSocket> reply(socket);
    // The lambda holds the ticket as a plain pointer; a shared one, stored in the ticket's own
    // connection, would keep the ticket alive through itself.
    connect(ticket.get(), &LaunchTicket::finished, this, [this, reply, socket, ticket = ticket.get()] {
        if (reply) {
            reply->write(ticket->hasFailed() ? &SingleInstance::kFailed : &SingleInstance::kFinished, 1);
            reply->flush();
            reply->disconnectFromServer();
        }
        // Not at once: the ticket is still emitting.
        QMetaObject::invokeMethod(
            this, [this, socket] { m_tickets.erase(socket); }, Qt::QueuedConnection);
    });
    // Such a launch has its ticket released here, and `received` is not emitted for it.
    if (message.arguments.empty() && message.currentDirectory.empty() && !message.wait && !message.service) {
        ticket->release();
        return;
    }
    emit received(message, ticket);
}

}  // namespace brindleaf
