/*
 * Supplies the menu's stepping answers for byte windows and ties a session to its window. The
 * answers keep no session: they look it up from the menu context at each call, so one set serves
 * every byte window. publish() makes state changes invalidate the shared record of focused
 * sessions.
 */
#include "app/media_windows/byte_commands.h"

#include "app/media_windows/byte_session.h"
#include "app/shell/focused_sessions.h"

namespace brindleaf::ByteCommands {

namespace {

// Null when the context has no ByteSession; callers test for it before use.
ByteSession* of(const MenuContext& c) {
    return c.session<ByteSession>();
}

// A shared item whose enabled state and action take over in byte windows.
MenuItem stepAnswer(std::string id, int direction) {
    return MenuItem{.id = std::move(id),
                    .enabled = [](const MenuContext& c) { return of(c) && of(c)->canStep(); },
                    .run =
                        [direction](const MenuContext& c, bool) {
                            if (ByteSession* s = of(c)) s->step(direction);
                        }};
}

}  // namespace

WindowCommands make(std::shared_ptr<const MenuEnvironment>) {
    return WindowCommands{.applies = [](const MenuContext& c) { return of(c) != nullptr; },
                          .slotItems = {},
                          .answers = {stepAnswer("previousDifference", -1), stepAnswer("nextDifference", +1)}};
}

void registerCommands() {
    ActionTable::registerWindowCommands("byte", make);
}

void publish(ByteSession& session, QWidget* window) {
    // The unique connection type lets publish() run again for the same session without doubling
    // the signals.
    for (auto signal : {&ByteSession::comparisonChanged, &ByteSession::currentChanged}) {
        QObject::connect(&session, signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    QObject::connect(&session, &QObject::destroyed, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                     Qt::UniqueConnection);
    FocusedSessions::shared().publish(window, &session);
}

}  // namespace brindleaf::ByteCommands
