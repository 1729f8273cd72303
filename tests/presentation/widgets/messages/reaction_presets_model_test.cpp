#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/messages/reaction_presets_model.h"

#include "support/async_helpers.h"

#include <QJsonArray>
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

// The page's state over a real message list and a scripted service that keeps the space's presets.
class ReactionPresetsPage : public MessagesFixture {
protected:
    QJsonArray stored{presetJson("thumbs_up", "👍", true, true), presetJson("heart", "❤️", false, true)};

    void SetUp() override {
        MessagesFixture::SetUp();
        client.setHandler("message.reaction.presets", [this](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"presets", stored}};
        });
        client.setHandler("message.reaction.preset.upsert", [this](const FakeWebSocketClient::Request &r) {
            const QJsonObject p = r.payload->value("preset").toObject();
            bool replaced = false;
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i)["reaction_key"] == p["reaction_key"]) {
                    QJsonObject merged = p;
                    merged.insert("is_default", stored.at(i)["is_default"]);
                    stored.replace(i, merged);
                    replaced = true;
                }
            }
            if (!replaced) stored.append(p);
            return QJsonObject{{"preset", p}};
        });
    }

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
    const Case refused[] = {{"", "coffee", false}, {"☕", "   ", false}, {"  ", "", false}};
    for (const Case &c : refused) EXPECT_FALSE(page.add(c.emoji, c.key, "x")) << c.key;
    EXPECT_EQ(client.count("message.reaction.preset.upsert"), 0);

    EXPECT_TRUE(page.add(" ☕ ", " coffee ", "   "));
    pumpEvents();
    ASSERT_EQ(client.count("message.reaction.preset.upsert"), 1);
    EXPECT_EQ(payloadsOf("message.reaction.preset.upsert").first()["preset"].toObject(),
              (QJsonObject{{"reaction_key", "coffee"}, {"reaction_value", "☕"}, {"label", ""}, {"is_active", true}}));
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d", "coffee+"}));
}

TEST_F(ReactionPresetsPage, ARefusedChangeLeavesTheListAndSaysWhy) {
    ReactionPresetsModel page(provider.get());
    page.setSpaceId("s1");
    pumpEvents();
    QSignalSpy failed(&page, &ReactionPresetsModel::failed);
    client.replyError("message.reaction.preset.upsert", "permission denied");
    page.toggle("thumbs_up");
    pumpEvents();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), "permission denied");
    EXPECT_FALSE(page.saving());
    EXPECT_EQ(rows(page), QStringList({"thumbs_up+d", "heart-d"}));
}

TEST_F(ReactionPresetsPage, ASpaceWithoutPresetsIsEmptyAndAFailedLoadCountsAsNone) {
    stored = {};
    ReactionPresetsModel page(provider.get());
    page.setSpaceId("s1");
    pumpEvents();
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(page.error(), "");

    client.replyError("message.reaction.presets", "boom");
    ReactionPresetsModel other(provider.get());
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
    page.reset();
    client.release("message.reaction.preset.upsert");
    pumpEvents();
    EXPECT_EQ(client.count("message.reaction.presets"), 1) << "nothing reloaded for a page that is gone";
}
