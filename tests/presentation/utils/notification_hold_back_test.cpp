// Whether a pushed message becomes a desktop notification: quiet hours × break-through × mute ×
// open view × level × mention.
#include "presentation/utils/notification_hold_back.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::notificationrules;

namespace {

// Rows that set two reasons at once fix the order in which the reasons count: the open view first,
// then quiet hours unless broken through, then the mute, then the level. Once a message is muted
// the level has no say, which is why a mention in a muted chat is shown even at level nothing.
TEST(NotificationHoldBack, TableOfCases) {
    using L = NotificationLevel;
    // An empty result means no reason was found to hold the message back, so the notification
    // appears.
    constexpr auto shown = std::nullopt;
    struct Case {
        const char *what;
        // Rows fill this by position, and five bools stand side by side. Swapping two of those
        // fields would still compile and would quietly change what the rows test.
        MessageFacts facts;
        std::optional<HoldBack> expected;
    };
    // quietHours, breaksQuietHours, muted, mentionsSuppressedByMute, openInActiveWindow, globalLevel, mention
    const Case cases[] = {
        {"nothing set", {false, false, false, false, false, std::nullopt, false}, shown},
        {"all messages", {false, false, false, false, false, L::allMessages, false}, shown},
        {"open in the active window", {false, false, false, false, true, L::allMessages, true}, HoldBack::openView},
        {"quiet hours, no settings loaded", {true, false, false, false, false, std::nullopt, false}, HoldBack::quietHours},
        {"quiet hours hold back a mention", {true, false, false, false, false, L::allMessages, true}, HoldBack::quietHours},
        {"broken through, all messages", {true, true, false, false, false, L::allMessages, false}, shown},
        {"broken through, then the level", {true, true, false, false, false, L::mentionsOnly, false}, HoldBack::level},
        {"broken through, then the mute", {true, true, true, false, false, L::allMessages, false}, HoldBack::mute},
        {"muted", {false, false, true, false, false, L::allMessages, false}, HoldBack::mute},
        {"muted, a mention comes through", {false, false, true, false, false, L::allMessages, true}, shown},
        {"muted, mentions suppressed", {false, false, true, true, false, L::allMessages, true}, HoldBack::mute},
        {"muted decides over level nothing", {false, false, true, false, false, L::nothing, true}, shown},
        {"mentions only, a mention", {false, false, false, false, false, L::mentionsOnly, true}, shown},
        {"mentions only, no mention", {false, false, false, false, false, L::mentionsOnly, false}, HoldBack::level},
        {"nothing, even a mention", {false, false, false, false, false, L::nothing, true}, HoldBack::level},
        {"open view before quiet hours", {true, false, true, false, true, L::nothing, false}, HoldBack::openView},
    };
    // A mismatch is reported with its row's name and the loop goes on, so one run lists every
    // broken rule.
    for (const Case &c : cases) EXPECT_EQ(holdBack(c.facts), c.expected) << c.what;
}

} // namespace
