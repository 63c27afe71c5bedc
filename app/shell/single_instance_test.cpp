#include "app/shell/single_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/shell/launch_ticket.h"
#include "app/shell/test_application.h"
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

    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait);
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
        testing::processEventsUntil([&] { return returned.load(); }, std::chrono::milliseconds(300));
        EXPECT_EQ(returned.load(), !wait);  // a waiting launcher is still there while its window is
        window.reset();
        EXPECT_TRUE(testing::processEventsUntil([&] { return returned.load(); }));
        launcher.join();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(received.back(), message);
        held.reset();
    }
}

TEST(SingleInstanceTest, AStaleSocketIsReplaced) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path socket = folder / "socket";
    {
        InstanceServer first;
        ASSERT_TRUE(first.listen(socket));
    }
    // Left behind as a crash would leave it.
    folder.write("socket", "");
    InstanceServer second;
    EXPECT_TRUE(second.listen(socket));
}

}  // namespace
}  // namespace brindleaf
