/*
 * Checks how a space's reaction presets are listed, switched and added, first on
 * ReactionPresetsModel alone and then through the screen that shows them. Both halves run against
 * a scripted client whose handlers read and write one array, so a reload shows what an earlier
 * change left behind. Replies arrive only while events are pumped, which is why nearly each step
 * is followed by pumpEvents(). Holding a reply type before the action keeps a change in its saving
 * state until the test releases it; an error reply must likewise be set before the action it
 * should refuse.
 */
#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/reaction_presets_model.h"

#include "presentation/services/snack_bar_service.h"
#include "timeline_harness.h"
#include "support/async_helpers.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject presetJson(const QString &key, const QString &value, bool active, bool isDefault = false,
                       const QString &label = {}) {
    return {{"reaction_key", key}, {"reaction_value", value}, {"label", label}, {"is_active", active},
            {"is_default", isDefault}};
}

// The page's state over a real message list and a scripted service that keeps the space's presets
// (its handlers answer with whole reply frames, the presets inside "payload").
class ReactionPresetsPage : public MessagesFixture {
protected:
    // Read when a request is answered, not when the handler is set, so a test can replace it up to
    // the moment a page loads. The requested space is ignored: every space gets these presets.
    QJsonArray stored{presetJson("thumbs_up", "👍", true, true), presetJson("heart", "❤️", false, true)};

    void SetUp() override {
        MessagesFixture::SetUp();
        client.setHandler("message.reaction.presets", [this](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", "message.reaction.presets.response"}, {"payload", QJsonObject{{"presets", stored}}}};
        });
        // Stands in for the service's upsert, matching on reaction_key. A known key is replaced in
        // place, which keeps the order of the list; a new one goes to the end.
        client.setHandler("message.reaction.preset.upsert", [this](const FakeWebSocketClient::Request &r) {
            const QJsonObject p = r.payload->value("preset").toObject();
            bool replaced = false;
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i)["reaction_key"] == p["reaction_key"]) {
                    QJsonObject merged = p;
                    // The page does not send is_default, so the stored mark is carried over.
                    // Switching heart on thus turns "heart-d" into "heart+d" and not into
                    // "heart+".
                    merged.insert("is_default", stored.at(i)["is_default"]);
                    stored.replace(i, merged);
                    replaced = true;
                }
            }
            if (!replaced) stored.append(p);
            // The reply holds the preset as it was sent, without is_default. A page that took it
            // for the new state would lose the default mark; the stored list has it.
            return QJsonObject{{"type", "message.reaction.preset.upsert.response"}, {"payload", QJsonObject{{"preset", p}}}};
        });
    }

    // One short text per preset, in list order: "+" or "-" for active, then "d" for a default. An
    // inactive default heart reads "heart-d".
    QStringList rows(ReactionPresetsModel &page) const {
        QStringList out;
        for (const ReactionPreset &p : page.presetList())
            out.append(p.reactionKey + (p.isActive ? "+" : "-") + (p.isDefault ? "d" : ""));
        return out;
    }
};

} // namespace

TEST_F(ReactionPresetsPage, ASwitchMovesOnlyOnceTheServiceConfirmedAndASecondWaits) {
    ReactionPresetsModel page(provider.get());
    // Setting the space starts the load, and the answer comes with the next pump; before that
    // there are no presets to toggle.
    page.setSpaceId("s1");
    pumpEvents();
    ASSERT_FALSE(page.loading());
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d"}));

    client.holdReplies("message.reaction.preset.upsert");
    page.toggle("heart");
    page.toggle("thumbs_up");  // ignored: the first change is still saving
    pumpEvents();
    EXPECT_TRUE(page.saving());
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d"})) << "nothing moves before the answer";
    ASSERT_EQ(client.count("message.reaction.preset.upsert"), 1);
    const QJsonObject sent = payloadsOf("message.reaction.preset.upsert").first();
    // The whole object is compared, so an extra field would fail the test. An upsert carries the
    // full preset with is_active flipped, not just the changed flag, because the stored entry is
    // replaced by it.
    EXPECT_EQ(sent, (QJsonObject{{"space_id", "s1"},
                                 {"preset", QJsonObject{{"reaction_key", "heart"}, {"reaction_value", "❤️"},
                                                        {"label", ""}, {"is_active", true}}}}))
        << "the default mark is not sent";

    client.release("message.reaction.preset.upsert");
    pumpEvents();
    EXPECT_FALSE(page.saving());
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart+d"})) << "loaded afresh from the service";
    EXPECT_EQ(provider->getReactionPresets("s1")->size(), 2) << "the list holder's cache follows";
}

TEST_F(ReactionPresetsPage, AddingTrimsTheFieldsAndBlankOnesKeepTheDialog) {
    ReactionPresetsModel page(provider.get());
    page.setSpaceId("s1");
    pumpEvents();

    struct Case {
        const char *emoji;
        const char *key;
        bool accepted;
    };
    // An emoji missing, a key of spaces only, and both blank: add() answers false for each of them
    // and no request goes out.
    const Case refused[] = {{"", "coffee", false}, {"☕", "   ", false}, {"  ", "", false}};
    for (const Case &c : refused) EXPECT_FALSE(page.add(c.emoji, c.key, "x")) << c.key;
    EXPECT_EQ(client.count("message.reaction.preset.upsert"), 0);

    // A label of spaces is trimmed to an empty one and does not stop the preset, unlike a blank
    // emoji or key.
    EXPECT_TRUE(page.add(" ☕ ", " coffee ", "   "));
    pumpEvents();
    ASSERT_EQ(client.count("message.reaction.preset.upsert"), 1);
    EXPECT_EQ(payloadsOf("message.reaction.preset.upsert").first()["preset"].toObject(),
              (QJsonObject{{"reaction_key", "coffee"}, {"reaction_value", "☕"}, {"label", ""}, {"is_active", true}}));
    // The new preset comes last and has no "d", since neither the page nor the handler gave it a
    // default mark.
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d", "coffee+"}));
}

TEST_F(ReactionPresetsPage, ARefusedChangeLeavesTheListAndSaysWhy) {
    ReactionPresetsModel page(provider.get());
    page.setSpaceId("s1");
    pumpEvents();
    // The spy must be listening before the toggle. The signal's first argument is the service's
    // error text, passed on unchanged.
    QSignalSpy failed(&page, &ReactionPresetsModel::failed);
    client.replyError("message.reaction.preset.upsert", "permission denied");
    page.toggle("thumbs_up");
    pumpEvents();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), "permission denied");
    EXPECT_FALSE(page.saving());
    // The toggle asked for thumbs_up to be switched off; after the refusal it still reads "+", and
    // saving has ended, so the page can take another change.
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d"}));
}

TEST_F(ReactionPresetsPage, ASpaceWithoutPresetsIsEmptyAndAFailedLoadCountsAsNone) {
    // Emptied before the page asks, since the handler answers with what is stored at that moment.
    stored = {};
    ReactionPresetsModel page(provider.get());
    page.setSpaceId("s1");
    pumpEvents();
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(page.error(), "");

    client.replyError("message.reaction.presets", "boom");
    ReactionPresetsModel other(provider.get());
    // A space not asked for before, so the outcome cannot come from what the list holder already
    // keeps for s1.
    other.setSpaceId("s9");
    pumpEvents();
    EXPECT_FALSE(other.loading());
    EXPECT_TRUE(other.empty()) << "the list holder turns a refused load into no presets";
}

TEST_F(ReactionPresetsPage, APageClosedWhileSavingIgnoresTheAnswer) {
    auto page = std::make_unique<ReactionPresetsModel>(provider.get());
    page->setSpaceId("s1");
    pumpEvents();
    client.holdReplies("message.reaction.preset.upsert");
    page->toggle("heart");
    pumpEvents();
    // The page goes while its upsert is still held, so the released reply finds no receiver and
    // must not touch the destroyed model.
    page.reset();
    client.release("message.reaction.preset.upsert");
    pumpEvents();
    // The one request is the load from setSpaceId(). A page still open would load again after a
    // confirmed change, making it two.
    EXPECT_EQ(client.count("message.reaction.presets"), 1) << "nothing reloaded for a page that is gone";
}

namespace {

// The page itself in the offscreen harness, over the same scripted service; the page finds the
// registry's message list as the running client's does.
class ReactionPresetsScreenView : public ReactionPresetsPage {
protected:
    std::unique_ptr<TimelineHarness> harness;

    // The base set-up comes first: it creates the provider the harness is built on and installs
    // the handlers the page calls as it loads.
    void SetUp() override {
        ReactionPresetsPage::SetUp();
        harness = std::make_unique<TimelineHarness>(clock, *provider);
    }
    // The screen is taken down while the fixture's provider and client are still there for it.
    void TearDown() override { harness.reset(); }

    // Loads the page for space s1 and waits for its presets, so changes to the stored list must be
    // made before this call. It returns the result because a gtest ASSERT cannot be used in a
    // function that returns a value; the tests assert on it instead.
    bool show() {
        const bool loaded = harness->load("presentation/screens/ReactionPresetsScreen.qml", {{"spaceId", "s1"}}, {600, 700});
        EXPECT_TRUE(loaded) << harness->errors().toStdString();
        pumpEvents();
        harness->settle();
        return loaded;
    }
    // Lets a held reply through, then handles it and lays the page out again, so that the checks
    // after it see the new state.
    void answer(const QString &type) {
        client.release(type);
        pumpEvents();
        harness->settle();
    }
    bool checked(const QString &key) const { return harness->property("presetSwitch_" + key, "checked").toBool(); }
    bool enabled(const QString &name) const { return harness->property(name, "enabled").toBool(); }
    // The dialog is a popup, not an item: its fields show whether it is open.
    bool dialogOpen() const { return harness->isShown("presetEmoji"); }
    // Sets the text directly instead of typing it. The field is used without a null check, so the
    // dialog has to be open first.
    void fill(const QString &field, const QString &text) {
        harness->find(field)->setProperty("text", text);
    }
};

} // namespace

TEST_F(ReactionPresetsScreenView, TheSwitchFollowsTheServiceAndEverythingWaitsWhileAChangeSaves) {
    ASSERT_TRUE(show());
    EXPECT_TRUE(harness->isShown("presetsList"));
    EXPECT_FALSE(harness->isShown("presetsEmpty"));
    EXPECT_TRUE(checked("thumbs_up"));
    EXPECT_FALSE(checked("heart"));
    harness->saveForReview("reaction-presets");

    client.holdReplies("message.reaction.preset.upsert");
    harness->click("presetSwitch_heart");
    harness->settle();
    // A switch would normally flip on the click itself; here it may only show what the service has
    // confirmed.
    EXPECT_FALSE(checked("heart")) << "the switch waits for the service";
    for (const char *control : {"presetSwitch_heart", "presetSwitch_thumbs_up", "addPreset"})
        EXPECT_FALSE(enabled(control)) << control << " is locked while a change saves";
    // The second switch is locked, so this click must not add a request to the one still being
    // held.
    harness->click("presetSwitch_thumbs_up");
    EXPECT_EQ(client.count("message.reaction.preset.upsert"), 1);

    answer("message.reaction.preset.upsert");
    EXPECT_TRUE(checked("heart"));
    EXPECT_TRUE(checked("thumbs_up"));
    EXPECT_TRUE(enabled("presetSwitch_heart"));
    EXPECT_TRUE(enabled("addPreset"));

    // A refused change leaves the switch where it was and says why.
    client.replyError("message.reaction.preset.upsert", "permission denied");
    // The click asks for thumbs_up to be switched off, so a switch that moved before the answer
    // would show here as unchecked.
    harness->click("presetSwitch_thumbs_up");
    pumpEvents();
    harness->settle();
    EXPECT_TRUE(checked("thumbs_up"));
    // On the screen the model's failure text ends up in the snack bar.
    EXPECT_EQ(getIt<SnackBarService>().text(), "permission denied");
}

TEST_F(ReactionPresetsScreenView, TheAddDialogStaysOpenForABlankFieldAndSendsTheTrimmedOnes) {
    ASSERT_TRUE(show());
    harness->click("addPreset");
    harness->settle();
    ASSERT_TRUE(dialogOpen());

    struct Case {
        const char *emoji;
        const char *key;
    };
    // Only the key blank, only the emoji blank, then both. Both fields are filled anew each round,
    // because the dialog stays open with the previous texts.
    const Case blank[] = {{"☕", "  "}, {" ", "coffee"}, {"", ""}};
    for (const Case &c : blank) {
        fill("presetEmoji", c.emoji);
        fill("presetKey", c.key);
        harness->click("addPresetConfirm");
        harness->settle();
        EXPECT_TRUE(dialogOpen()) << c.emoji << "/" << c.key;
    }
    EXPECT_EQ(client.count("message.reaction.preset.upsert"), 0);
    EXPECT_FALSE(getIt<SnackBarService>().shown()) << "no message for a blank field";

    fill("presetEmoji", " ☕ ");
    fill("presetKey", " coffee ");
    // Only the outer spaces go; the one inside the label is kept, giving "Coffee break".
    fill("presetLabel", "  Coffee break ");
    harness->saveForReview("reaction-presets-add");
    harness->click("addPresetConfirm");
    pumpEvents();
    harness->settle();
    // The dialog closes on an accepted preset, in contrast to the blank rounds above, and exactly
    // one request has been sent by then.
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(client.count("message.reaction.preset.upsert"), 1);
    EXPECT_EQ(payloadsOf("message.reaction.preset.upsert").first()["preset"].toObject(),
              (QJsonObject{{"reaction_key", "coffee"}, {"reaction_value", "☕"}, {"label", "Coffee break"}, {"is_active", true}}));
    EXPECT_TRUE(checked("coffee")) << "the new preset is listed, switched on";

    // Opened again, the dialog starts empty.
    harness->click("addPreset");
    harness->settle();
    // The key field last held " coffee ", so an empty text shows that the earlier entry was
    // cleared.
    EXPECT_EQ(harness->property("presetKey", "text").toString(), "");
}

TEST_F(ReactionPresetsScreenView, ASpaceWithoutPresetsSaysTheDefaultsAreUsed) {
    // Must come before show(), which already loads the presets. The notice and the list exclude
    // each other: here only the notice appears, while with presets only the list does.
    stored = {};
    ASSERT_TRUE(show());
    EXPECT_TRUE(harness->isShown("presetsEmpty"));
    EXPECT_FALSE(harness->isShown("presetsList"));
    EXPECT_EQ(harness->property("presetsEmpty", "text").toString(),
              "Пресеты не настроены.\nИспользуются пресеты по умолчанию.");
}
