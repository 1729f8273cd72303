#include "presentation/providers/spaces_fixture.h"
#include "presentation/widgets/tags/tags_fixture.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/widgets/spaces/space_members_screen_model.h"
#include "presentation/widgets/tags/tag_editor_model.h"

#include "fake_connection_manager.h"
#include "qml_harness.h"

#include <QTimeZone>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The members page and the tag editor in the offscreen harness over the real holders.
class MembersPageViewTest : public TagsFixture {
protected:
    LoadSpacesUseCase loadSpaces{repo};
    CreateSpaceUseCase createSpace{repo};
    FakeConnectionManager connection;
    ScriptedStorage storage;
    std::shared_ptr<SpacesProvider> spaces;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        TagsFixture::SetUp();
        for (int i = 0; i < serviceMembers.size(); ++i) {
            QJsonObject m = serviceMembers[i].toObject();
            m.insert("timezone", i == 0 ? "" : "Europe/Moscow");
            serviceMembers[i] = m;
        }
        client.replyWith("space.list", jsonObject(R"({"spaces": [{"space_id": "s1", "name": "Vintorra", "description": "Клиент"}]})"));
        spaces = std::make_shared<SpacesProvider>(connection, createSpace, bus, loadSpaces, storage, frames.spaces,
                                                  frames.invitations, clock);
        runTask(spaces->loadSpaces());
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<SpacesProvider>(spaces);
        locator.registerSingleton<SpaceMembersProvider>(std::shared_ptr<SpaceMembersProvider>(&members, [](auto *) {}));
        locator.registerSingleton<SpaceTagsProvider>(std::shared_ptr<SpaceTagsProvider>(&tags, [](auto *) {}));
        harness = std::make_unique<QmlHarness>();
    }

    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
};

} // namespace

TEST_F(MembersPageViewTest, TheTableShowsMembersTagsAndLocalTimes) {
    clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()));
    QQuickItem *page = harness->load("presentation/screens/SpaceMembersScreen.qml",
                                     {{"spaceId", "s1"}, {"showTagsPanel", true}}, {1100, 700});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    pumpEvents();
    harness->settle();
    auto *screen = qvariant_cast<SpaceMembersScreenModel *>(page->property("screen"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(members.count(), 4);
    EXPECT_EQ(screen->title(), "Vintorra");
    EXPECT_EQ(harness->property("membersTitle", "subtitle").toString(), "Участники · 4 участника · Клиент");
    EXPECT_EQ(harness->property("localTime_u1", "text").toString(), "—");
    EXPECT_EQ(harness->property("localTime_u2", "text").toString(), "12:30");
    // A manager of tags gets the assigner on every row and the panel beside the table.
    EXPECT_TRUE(harness->isShown("assigner_u3"));
    EXPECT_TRUE(harness->isShown("tagPanel"));
    EXPECT_FALSE(harness->isShown("loadMore"));
    harness->saveForReview("members_page");

    // One character: the hint, and nothing sent.
    client.clearRequests();
    screen->setSearch("И");
    harness->settle();
    EXPECT_TRUE(harness->isShown("searchHint"));
    EXPECT_EQ(client.count("space.members"), 0);

    // The assigner gives u3 the first tag it offers; the row's chips follow the reload.
    harness->click("assigner_u3");
    harness->settle();
    ASSERT_TRUE(harness->isShown("candidate_Backend"));
    harness->click("candidate_Backend");
    pumpEvents();
    harness->settle();
    EXPECT_TRUE(tags.tagIdsForUser("u3").contains("t2"));
    harness->saveForReview("members_page_assigned");
}

TEST_F(MembersPageViewTest, TheTagEditorCreatesATag) {
    loadSpace();
    QQuickItem *page = harness->load("presentation/screens/TagEditorScreen.qml", {{"spaceId", "s1"}, {"tagId", ""}}, {900, 700});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    auto *editor = qvariant_cast<TagEditorModel *>(page->property("editor"));
    ASSERT_TRUE(editor);
    EXPECT_FALSE(harness->isShown("membersTab"));
    EXPECT_FALSE(harness->isShown("unsavedBar"));
    editor->setName("Ревьюеры");
    harness->click("paletteColor_#22C55E");
    harness->click("icon_shield");
    harness->settle();
    EXPECT_EQ(editor->color(), "#22C55E");
    EXPECT_EQ(editor->icon(), "shield");
    EXPECT_TRUE(harness->isShown("tagPreview"));
    EXPECT_TRUE(harness->isShown("unsavedBar"));
    harness->saveForReview("tag_editor_new");
    harness->click("saveTag");
    pumpEvents();
    EXPECT_EQ(manageActions(), QStringList{"CREATE"});
}
