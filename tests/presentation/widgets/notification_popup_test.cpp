// The conversation notification popup and the bell: what "Готово" sends for each change the user
// makes (and that it sends nothing the user did not change), and the bell's states and texts.
#include "presentation/widgets/notifications/channel_notification_popup_model.h"
#include "presentation/widgets/notifications/mute_texts.h"
#include "presentation/widgets/notifications/notification_bell_model.h"

#include "async_helpers.h"
#include "notification_holder_parts.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;
using vintorra::testing::jsonObject;
using vintorra::testing::pumpEvents;
using vintorra::testing::runTask;

namespace {

// gtest builds a new fixture for each TEST_F, so the holder and the client are shared only by the
// steps of one test.
struct PopupDoneTest : ::testing::Test, vintorra::testing::NotificationHolderParts {
    // Opens the popup on c1 of s1 with the conversation's settings and, when given, its mute.
    std::unique_ptr<ChannelNotificationPopupModel> open(const char *settings, const char *muteFrame = nullptr) {
        // The mute arrives as a service event before the popup exists, so the holder already knows
        // of it when the popup loads.
        if (muteFrame) frame("notify.mute.updated", muteFrame);
        client.replyWith("notify.settings.get", QJsonObject{{"settings", jsonObject(settings)}});
        client.replyWith("notify.settings.update", QJsonObject{{"settings", jsonObject(settings)}});
        // Echoes the request's payload back as the stored mute, so the reply carries the same
        // scope and duration as the request. The payload is dereferenced unchecked: a mute request
        // without one breaks this handler.
        client.setHandler("notify.mute.set", [](const auto &request) {
            QJsonObject mute = *request.payload;
            mute.insert("muted", true);
            return QJsonObject{{"type", "notify.mute.set.response"}, {"payload", QJsonObject{{"mute", mute}}}};
        });
        auto popup = std::make_unique<ChannelNotificationPopupModel>();
        popup->setProvider(&holder);
        popup->setConversationId("c1");
        // Set by name, which the compiler does not check: QObject accepts an unknown name as a
        // dynamic property, and the model would then not get its space.
        popup->setProperty("spaceId", "s1");
        // Loading has to finish before the requests are cleared. Otherwise the settings.get of the
        // opening would show up in sent() beside what the user's change caused.
        runTask(popup->load());
        client.clearRequests();
        return popup;
    }
    // One line per request, in the order sent: the type, a space and the compact JSON. QJsonObject
    // keeps its keys sorted, so expected strings must list them alphabetically (level, scope,
    // scope_id, space_id). A request without a payload prints as {}.
    QStringList sent() const {
        QStringList out;
        for (const auto &r : client.requests())
            out << r.type + " " + QString::fromUtf8(QJsonDocument(r.payload.value_or(QJsonObject{})).toJson(QJsonDocument::Compact));
        return out;
    }
};

// The end time stands only in the inner mute object and lies far ahead, so the mute does not run
// out during a test.
constexpr const char *kTimedMute =
    R"({"scope": "CONVERSATION", "scope_id": "c1", "muted": true,
        "mute": {"scope": "CONVERSATION", "scope_id": "c1", "muted": true, "muted_until": "2099-01-01T00:00:00Z"}})";

// Each row opens the popup, makes one edit, finishes with done() and compares every request sent
// since the opening.
TEST_F(PopupDoneTest, WhatDoneSends) {
    struct Case {
        const char *what;
        const char *settings;
        const char *mute;  // a mute frame before opening, or none
        std::function<void(ChannelNotificationPopupModel &)> edit;
        QStringList expected;
    };
    // The number is captured by value because the returned lambda runs long after this call. In
    // the rows below -1 stands for the space's level, 1 for mentions only and 2 for nothing.
    const auto level = [](int l) { return [l](ChannelNotificationPopupModel &p) { p.setSelectedLevel(l); }; };
    // An update names only the field that changed, beside the scope and the ids. Going back to the
    // space's level is sent as ALL_MESSAGES when the loaded settings give no level for the space.
    // A mute with no chosen duration goes out as 0 seconds, and choosing 900 on a running mute
    // sends a new mute though the switch itself did not move.
    const Case cases[] = {
        {"no change", R"({})", nullptr, [](auto &) {}, {}},
        {"no change on a timed mute", R"({})", kTimedMute, [](auto &) {}, {}},
        {"own level", R"({})", nullptr, level(1),
         {R"(notify.settings.update {"level":"MENTIONS_ONLY","scope":"CONVERSATION","scope_id":"c1","space_id":"s1"})"}},
        {"back to the space's level", R"({"conversation": {"level": "NOTHING"}})", nullptr, level(-1),
         {R"(notify.settings.update {"level":"ALL_MESSAGES","scope":"CONVERSATION","scope_id":"c1","space_id":"s1"})"}},
        {"same level chosen again", R"({"conversation": {"level": "NOTHING"}})", nullptr, level(2), {}},
        {"mentions override without a mute", R"({})", nullptr,
         [](auto &p) { p.setProperty("mentionsAlwaysNotify", false); },
         {R"(notify.settings.update {"scope":"CONVERSATION","scope_id":"c1","space_id":"s1","suppress_mentions_when_muted":true})"}},
        {"mute until turned back on", R"({})", nullptr, [](auto &p) { p.setProperty("muteSelected", true); },
         {R"(notify.mute.set {"duration_seconds":0,"scope":"CONVERSATION","scope_id":"c1","suppress_mentions_when_muted":false})"}},
        {"mute for 4 hours", R"({})", nullptr,
         [](auto &p) { p.setProperty("muteSelected", true); p.chooseMuteSeconds(14400); },
         {R"(notify.mute.set {"duration_seconds":14400,"scope":"CONVERSATION","scope_id":"c1","suppress_mentions_when_muted":false})"}},
        {"unmute", R"({})", kTimedMute, [](auto &p) { p.setProperty("muteSelected", false); },
         {R"(notify.mute.clear {"scope":"CONVERSATION","scope_id":"c1"})"}},
        {"renew a mute by choosing a duration", R"({})", kTimedMute, [](auto &p) { p.chooseMuteSeconds(900); },
         {R"(notify.mute.set {"duration_seconds":900,"scope":"CONVERSATION","scope_id":"c1","suppress_mentions_when_muted":false})"}},
    };
    for (const Case &c : cases) {
        // The rows share one holder. Without this the timed mute of the second row could still be
        // in force for the later rows that expect to start unmuted.
        runTask(holder.clearCache());
        auto popup = open(c.settings, c.mute);
        c.edit(*popup);
        int closed = 0;
        // Connected only now, so the count covers what done() does and not the loading or the
        // edit. The popup closes once even when nothing was sent.
        QObject::connect(popup.get(), &ChannelNotificationPopupModel::closeRequested, [&] { ++closed; });
        runTask(popup->done());
        EXPECT_EQ(sent(), c.expected) << c.what;
        EXPECT_EQ(closed, 1) << c.what;
        // Where a muted row sends nothing, the mute must also be unharmed locally. The assertion
        // guards the dereference on the next line and, when it fails, ends the whole test with the
        // remaining rows.
        if (c.mute && c.expected.isEmpty()) {
            ASSERT_TRUE(holder.getMuteState("c1")) << c.what;
            EXPECT_TRUE(holder.getMuteState("c1")->until) << c.what << ": a timed mute stays timed";
        }
    }
}

TEST_F(PopupDoneTest, OpeningShowsWhatIsLoaded) {
    auto popup = open(R"({"effective_level": "MENTIONS_ONLY"})", kTimedMute);
    EXPECT_FALSE(popup->isLoading());
    // The settings hold no level of the conversation's own, so the choice is -1, while the
    // effective level appears only in the text beside it.
    EXPECT_EQ(popup->selectedLevel(), -1);
    EXPECT_EQ(popup->spaceLevelText(), "Сейчас: Только упоминания");
    EXPECT_TRUE(popup->property("muteSelected").toBool());
    // The time left on a running mute is not turned into a chosen duration.
    EXPECT_EQ(popup->muteSeconds(), 0);

    // A failed load must still finish and leave a usable text, so it falls back to all messages.
    // c2 is used because settings for c1 were loaded above.
    client.replyError("notify.settings.get", "down");
    auto failed = std::make_unique<ChannelNotificationPopupModel>();
    failed->setProvider(&holder);
    failed->setConversationId("c2");
    runTask(failed->load());
    EXPECT_EQ(failed->spaceLevelText(), "Сейчас: Все сообщения");
}

TEST_F(PopupDoneTest, TheBellLiftsAMuteOrAsksForThePopup) {
    NotificationBellModel bell;
    bell.setProvider(&holder);
    bell.setConversationId("c1");
    int popups = 0;
    QObject::connect(&bell, &NotificationBellModel::popupRequested, [&] { ++popups; });
    EXPECT_EQ(bell.tooltip(), "Notification settings");

    // This mute has no end time, so neither tooltip below names one.
    frame("notify.mute.updated", R"({"scope": "CONVERSATION", "scope_id": "c1", "muted": true})");
    EXPECT_TRUE(bell.muted());
    EXPECT_EQ(bell.tooltip(), "Unmute");
    EXPECT_EQ(bell.indicatorTooltip(), "Уведомления отключены");
    bell.press();
    EXPECT_FALSE(bell.muted());  // at once, before the service answers
    // Lets the event loop run so that the request started by the press reaches the fake client
    // before it is counted.
    pumpEvents(10);
    EXPECT_EQ(client.count("notify.mute.clear"), 1);
    EXPECT_EQ(popups, 0);
    // The bell is no longer muted, so the same press now asks for the popup instead of sending a
    // request.
    bell.press();
    EXPECT_EQ(popups, 1);
}

// The end is printed as zero-padded hours and minutes, and an end on another day gets no date
// either.
TEST(MuteTexts, EndTimeInLocalTimeWithoutADate) {
    const QDateTime morning(QDate(2030, 5, 1), QTime(9, 5), Qt::LocalTime);
    const QDateTime tomorrow(QDate(2030, 5, 2), QTime(14, 30), Qt::LocalTime);
    EXPECT_EQ(mutetexts::indicatorTooltip(morning), "Уведомления отключены до 09:05");
    EXPECT_EQ(mutetexts::bellTooltip(morning), "Unmute (until 09:05)");
    EXPECT_EQ(mutetexts::bellTooltip(tomorrow), "Unmute (until 14:30)");
    // The same instant given in UTC must read as 09:05 again. Both values derive from local time,
    // so the check does not depend on the machine's time zone.
    EXPECT_EQ(mutetexts::indicatorTooltip(morning.toUTC()), "Уведомления отключены до 09:05");
}

} // namespace
