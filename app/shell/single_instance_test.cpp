#include "app/shell/single_instance.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "app/shell/launch_ticket.h"
#include "app/shell/test_application.h"
#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using SingleInstance::Message;

TEST(SingleInstanceTest, MessagesKeepEveryByte) {
    const Message messages[] = {
        {},
        {.arguments = {"a.txt", "", "n\xFF\x01.txt", std::string("nul\0in", 6)},
         .currentDirectory = "/h\xE9re",
         .wait = true},
        {.arguments = {"--merge", "b", "l", "r"}, .currentDirectory = "/", .service = true},
    };
    for (const Message& message : messages) {
        std::string encoded = SingleInstance::encode(message);
        EXPECT_EQ(SingleInstance::decode(encoded), message);
        // Truncated, extended or with a wrong size, it is refused.
        EXPECT_EQ(SingleInstance::decode(std::string_view(encoded).substr(0, encoded.size() - 1)), std::nullopt);
        EXPECT_EQ(SingleInstance::decode(encoded + "x"), std::nullopt);
        std::string lying = encoded;
        lying[3] = static_cast<char>(lying[3] + 1);
        EXPECT_EQ(SingleInstance::decode(lying), std::nullopt);
    }
    EXPECT_EQ(SingleInstance::decode(""), std::nullopt);
    EXPECT_EQ(SingleInstance::decode(std::string("\0\0\0\x04"
                                                 "ABCD",
                                                 8)),
              std::nullopt);
}

TEST(SingleInstanceTest, NobodyListening) {
    testing::TemporaryFolder folder;
    EXPECT_EQ(SingleInstance::handOver({.arguments = {"a"}}, folder / "socket"), std::nullopt);
}

TEST(SingleInstanceTest, AHandOverWaitsForItsTicketWhenAsked) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));

    std::vector<Message> received;
    std::shared_ptr<LaunchTicket> held;
    QObject::connect(&server, &InstanceServer::received,
                     [&](const Message& message, std::shared_ptr<LaunchTicket> ticket) {
                         received.push_back(message);
                         held = ticket;
                     });

    // A waiting launcher's status says whether what was opened did its work (git mergetool).
    struct Case {
        bool wait;
        bool failed;
        int status;
    };
    for (const auto [wait, failed, expected] : {Case{false, false, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(::testing::Message() << "wait " << wait << ", failed " << failed);
        std::atomic<bool> returned = false;
        std::optional<int> status;
        Message message{.arguments = {"a.txt", "b.txt"}, .currentDirectory = "/w", .wait = wait};
        std::thread launcher([&] {
            status = SingleInstance::handOver(message, socket);
            returned = true;
        });
        ASSERT_TRUE(testing::processEventsUntil([&] { return held != nullptr; }));
        auto window = std::make_unique<QObject>();
        held->attach(window.get());
        held->release();
        held->setFailed(failed);
        testing::processEventsUntil([&] { return returned.load(); }, std::chrono::milliseconds(300));
        EXPECT_EQ(returned.load(), !wait);  // a waiting launcher is still there while its window is
        window.reset();
        EXPECT_TRUE(testing::processEventsUntil([&] { return returned.load(); }));
        launcher.join();
        EXPECT_EQ(status, expected);
        EXPECT_EQ(received.back(), message);
        held.reset();
    }
}

TEST(SingleInstanceTest, AWaitingLauncherWhoseInstanceEndsFirstFails) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    auto server = std::make_unique<InstanceServer>();
    ASSERT_TRUE(server->listen(socket));
    std::shared_ptr<LaunchTicket> held;
    QObject::connect(server.get(), &InstanceServer::received,
                     [&](const Message&, std::shared_ptr<LaunchTicket> ticket) { held = ticket; });
    std::atomic<bool> returned = false;
    std::optional<int> status;
    std::thread launcher([&] {
        status =
            SingleInstance::handOver({.arguments = {"a.txt", "b.txt"}, .currentDirectory = "/", .wait = true}, socket);
        returned = true;
    });
    ASSERT_TRUE(testing::processEventsUntil([&] { return held != nullptr; }));
    auto window = std::make_unique<QObject>();
    held->attach(window.get());
    held->release();
    server.reset();
    EXPECT_TRUE(testing::processEventsUntil([&] { return returned.load(); }));
    launcher.join();
    EXPECT_EQ(status, 1);
}

// A socket of the test's own at `path`: bound, and listening unless told otherwise; never accepts.
files::FileDescriptor boundSocket(const std::filesystem::path& path, bool listening) {
    files::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        EXPECT_EQ(::listen(fd.get(), 1), 0);
    }
    return fd;
}

// A connection to `path` that sends nothing.
files::FileDescriptor idleConnection(const std::filesystem::path& path) {
    files::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd.reset();
    return fd;
}

// Hands a message over from another thread while this one serves, as a second launch would.
std::optional<int> handOverWhileServing(const std::filesystem::path& socket) {
    std::atomic<bool> returned = false;
    std::optional<int> status;
    std::thread launcher([&] {
        status = SingleInstance::handOver({.arguments = {"a.txt"}, .currentDirectory = "/"}, socket);
        returned = true;
    });
    testing::processEventsUntil([&] { return returned.load(); }, std::chrono::seconds(10));
    launcher.join();
    return status;
}

TEST(SingleInstanceTest, AStaleSocketIsReplacedButNothingElseIs) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    // Left behind as a crash leaves it: bound, nobody listening.
    boundSocket(socket, /*listening=*/false);
    {
        InstanceServer server;
        ASSERT_TRUE(server.listen(socket));
        EXPECT_EQ(handOverWhileServing(socket), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(socket));  // the instance took its socket with it

    // Someone's file at the path stays as it was; this instance runs on its own.
    folder.write("socket", "notes");
    InstanceServer server;
    EXPECT_FALSE(server.listen(socket));
    EXPECT_EQ(testing::readFile(socket), "notes");
}

TEST(SingleInstanceTest, ALaunchGivesUpOnAnInstanceThatDoesNotAnswer) {
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    // Listening, but busy: nothing is ever accepted or read. One connection fills the backlog, the
    // next is refused at once; both launches say so instead of hanging.
    files::FileDescriptor busy = boundSocket(socket, /*listening=*/true);
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        auto status = std::make_shared<std::atomic<int>>(-1);
        std::thread launcher([status, socket] {
            *status = SingleInstance::handOver({.arguments = {"a", "b"}}, socket, std::chrono::milliseconds(300))
                          .value_or(-2);
        });
        for (int i = 0; i < 200 && *status == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (*status == -1) {
            launcher.detach();
            FAIL() << "the launch still waits";
        }
        launcher.join();
        EXPECT_EQ(status->load(), 2);
    }
}

TEST(SingleInstanceTest, ALaunchThatGaveUpIsNotCarriedOutWhenTheInstanceComesBack) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    std::vector<Message> received;
    QObject::connect(&server, &InstanceServer::received,
                     [&](const Message& message, std::shared_ptr<LaunchTicket> ticket) {
                         received.push_back(message);
                         ticket->release();
                     });

    // The instance's thread does nothing (as when the process is stopped) while three launches
    // give up on it.
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        std::optional<int> status;
        std::thread launcher([&] {
            status = SingleInstance::handOver({.arguments = {name}, .currentDirectory = "/"}, socket,
                                              std::chrono::milliseconds(200));
        });
        launcher.join();
        EXPECT_EQ(status, 2) << name;
    }
    // Back again, it finds their messages and drops them; a launch now is carried out.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(handOverWhileServing(socket), 0);
    // The launcher returns once it has confirmed; the instance takes the confirmation next.
    testing::processEventsUntil([&] { return !received.empty(); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().arguments, std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(testing::processEventsUntil([&] { return server.waitingCount() == 0; }));
}

TEST(SingleInstanceTest, IdleConnectionsNeitherFillTheServerNorCloseIt) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    InstanceServer server;
    server.setIdleLimit(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.listen(socket));
    std::vector<Message> received;
    QObject::connect(&server, &InstanceServer::received,
                     [&](const Message& message, std::shared_ptr<LaunchTicket> ticket) {
                         received.push_back(message);
                         ticket->release();
                     });

    // More idle connections than the server keeps, while descriptors run out.
    std::vector<files::FileDescriptor> idle;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(idleConnection(socket));
        ASSERT_TRUE(idle.back()) << i;
    }
#ifndef __SANITIZE_ADDRESS__  // the sanitizers' own checks need descriptors and fail without them
    struct ::rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    struct ::rlimit tight = previous;
    tight.rlim_cur = open + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    ::setrlimit(RLIMIT_NOFILE, &previous);
#endif
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_LE(server.waitingCount(), InstanceServer::kMaximumWaitingConnections);

    // The idle ones are dropped; the socket is still there and a launch is taken.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(700));
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_EQ(handOverWhileServing(socket), 0);
    testing::processEventsUntil([&] { return !received.empty(); });
    EXPECT_EQ(received.size(), 1u);
    testing::processEventsUntil([&] { return server.waitingCount() == 0; });
    EXPECT_EQ(server.waitingCount(), 0u);
    char byte;
    EXPECT_EQ(::recv(idle.front().get(), &byte, 1, 0), 0);  // closed by the server
}

}  // namespace
}  // namespace brindleaf
