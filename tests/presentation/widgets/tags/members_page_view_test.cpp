#include "presentation/providers/spaces_fixture.h"
#include "presentation/widgets/tags/tags_fixture.h"

#include "core/di/service_locator.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/widgets/spaces/space_members_screen_model.h"
#include "presentation/widgets/tags/tag_editor_model.h"

#include "fake_connection_manager.h"
#include "qml_harness.h"

#include <QImage>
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

// A reload of the list the page shows (here the one after a reconnection) changes only the rows
// that differ, so the table stays where the user scrolled it; a renamed member's row follows.
TEST_F(MembersPageViewTest, AReloadKeepsTheTableWhereTheUserScrolledIt) {
    serviceMembers = {};
    for (int i = 0; i < 60; ++i)
        serviceMembers.append(QJsonObject{{"user_id", QString("m%1").arg(i, 2, 10, QLatin1Char('0'))},
                                          {"username", QString("member_%1").arg(i)}});
    QQuickItem *page = harness->load("presentation/screens/SpaceMembersScreen.qml", {{"spaceId", "s1"}}, {900, 600});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    pumpEvents();
    harness->settle();
    QQuickItem *table = harness->find("membersTable");
    ASSERT_TRUE(table);
    ASSERT_EQ(members.count(), 60);
    const auto topRow = [&] {
        int row = -1;
        QMetaObject::invokeMethod(table, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 10),
                                  Q_ARG(qreal, table->property("contentY").toReal() + 1));
        return row;
    };
    table->setProperty("contentY", 1500.0);
    harness->settle();
    const qreal scrolled = table->property("contentY").toReal();
    const int shown = topRow();
    ASSERT_GT(shown, 10);

    QJsonObject renamed = serviceMembers[shown].toObject();
    renamed.insert("username", "Переименован");
    serviceMembers[shown] = renamed;
    client.clearRequests();
    bus.emit(WebSocketConnectedEvent(true));
    pumpEvents();
    harness->settle();
    ASSERT_EQ(client.count("space.members"), 1) << "the page was reloaded";

    EXPECT_EQ(table->property("contentY").toReal(), scrolled);
    EXPECT_EQ(topRow(), shown);
    EXPECT_EQ(members.members().at(shown).username, "Переименован");
    harness->saveForReview("members_page_reloaded");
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

// The tab bars of the members page and the tag editor: every tab gets an equal share of the bar
// (the editor's carriers' tab was once squeezed to a sliver for an existing tag), and a tab that is
// not chosen shows the light theme's bar behind its label, not the style's dark block.
TEST_F(MembersPageViewTest, TabsShareTheBarAndFollowTheLightTheme) {
    client.setHandler("space.permissions.catalog", [](const auto &) {
        return QJsonObject{{"payload", jsonObject(R"({"effective_permissions": ["space:manage", "space:invite_users"],
            "can_manage_tags": true, "permissions": []})")}};
    });
    struct Case {
        const char *page;
        QVariantMap properties;
        const char *bar;
        QStringList tabs;
    };
    const Case cases[] = {
        {"presentation/screens/SpaceMembersScreen.qml", {{"spaceId", "s1"}}, "memberTabs",
         {"membersTabButton", "invitesTabButton", "requestsTabButton"}},
        {"presentation/screens/TagEditorScreen.qml", {{"spaceId", "s1"}, {"tagId", "t1"}}, "tagTabs",
         {"displayTab", "permissionsTab", "membersTab"}},
        {"presentation/screens/TagEditorScreen.qml", {{"spaceId", "s1"}, {"tagId", ""}}, "tagTabs",
         {"displayTab", "permissionsTab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.properties.value("tagId").toString().toStdString());
        loadSpace();
        ASSERT_TRUE(harness->load(c.page, c.properties, {1000, 600})) << harness->errors().toStdString();
        pumpEvents();
        harness->settle();
        QQuickItem *bar = harness->find(c.bar);
        ASSERT_TRUE(bar && harness->isShown(c.bar));
        const QImage shot = harness->window()->grabWindow();
        for (int i = 0; i < c.tabs.size(); ++i) {
            QQuickItem *tab = harness->find(c.tabs[i]);
            ASSERT_TRUE(tab && harness->isShown(c.tabs[i])) << c.tabs[i].toStdString();
            EXPECT_NEAR(tab->width(), bar->width() / c.tabs.size(), 2.0) << c.tabs[i].toStdString();
            if (i == 0) continue;  // the chosen one
            // Left of the label, above the chosen tab's bar line.
            const QPointF probe = tab->mapToScene(QPointF(6, tab->height() / 2));
            const QColor colour = shot.pixelColor(probe.toPoint());
            EXPECT_GT(qGray(colour.rgb()), 220) << c.tabs[i].toStdString() << " " << colour.name().toStdString();
        }
        // Hidden tabs of a new tag do not exist at all.
        if (c.tabs.size() == 2) {
            EXPECT_FALSE(harness->find("membersTab"));
        }
    }
}

// The carriers' tab of an existing tag: each row keeps its box, picture and names together at the
// row's start (they were once spread across the whole width of the page).
TEST_F(MembersPageViewTest, CarrierRowsKeepTheirNamesBesideTheBox) {
    loadSpace();
    ASSERT_TRUE(harness->load("presentation/screens/TagEditorScreen.qml", {{"spaceId", "s1"}, {"tagId", "t1"}}, {1200, 700}))
        << harness->errors().toStdString();
    harness->click("membersTab");
    harness->settle();
    for (const char *user : {"u1", "u3"}) {
        QQuickItem *box = harness->find(QString("carrier_") + user);
        QQuickItem *names = harness->find(QString("carrierNames_") + user);
        ASSERT_TRUE(box && names) << user;
        ASSERT_TRUE(harness->isShown(QString("carrierNames_") + user)) << user;
        const double boxRight = box->mapToScene({box->width(), 0}).x();
        const double namesLeft = names->mapToScene({0, 0}).x();
        // The picture (32) and two gaps lie between them, nothing more.
        EXPECT_GT(namesLeft, boxRight) << user;
        EXPECT_LT(namesLeft - boxRight, 80) << user;
    }
}

// The tag editor's switches and check boxes take the theme's colours when on (the style's own were
// dark grey blocks and black ticks on grey): the mention switch, a granted permission, a carrier.
TEST_F(MembersPageViewTest, SwitchesAndCheckBoxesOfTheTagEditorFollowTheTheme) {
    loadSpace();
    QQuickItem *page =
        harness->load("presentation/screens/TagEditorScreen.qml", {{"spaceId", "s1"}, {"tagId", "t1"}}, {1000, 700});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    const QColor accent("#1A7F87");  // the light theme's switch thumb and check-box fill
    const struct {
        const char *tab;
        const char *control;
        const char *part;
    } cases[] = {{"displayTab", "mentionSwitch", "switchThumb"},
                 {"permissionsTab", "permission_space:pin_thread", "switchThumb"},
                 {"membersTab", "carrier_u1", "checkBoxBox"}};
    for (const auto &c : cases) {
        harness->click(c.tab);
        harness->settle();
        QQuickItem *control = harness->find(c.control);
        ASSERT_TRUE(control && harness->isShown(c.control)) << c.control;
        ASSERT_TRUE(control->property("checked").toBool()) << c.control;
        QQuickItem *part = nullptr;
        QList<QQuickItem *> items{control};
        for (qsizetype i = 0; i < items.size() && !part; ++i) {
            if (items.at(i)->objectName() == QLatin1String(c.part)) part = items.at(i);
            items += items.at(i)->childItems();
        }
        ASSERT_TRUE(part) << c.control;
        const QImage shot = harness->window()->grabWindow();
        // Near the part's edge, away from the check mark in the box's middle.
        const QPointF probe = part->mapToScene(QPointF(3, part->height() / 2));
        EXPECT_EQ(shot.pixelColor(probe.toPoint()), accent) << c.control << " " << shot.pixelColor(probe.toPoint()).name().toStdString();
    }
}
