// A manager's invite work as they do it: every area registered as at start-up, the application's
// page stack with the real main screen, members page, tabs and dialogs, the devservice on loopback.
// The test presses what the manager presses and reads what the manager, the service or another
// member sees. Time is a ManualClock; only loopback I/O runs on the event loop.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/space_store.h"

#include "presentation/navigation/navigator.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "support/qml_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

class InviteViewsTest : public ::testing::Test, public ComposedApp {
protected:
    QStringList console;  // what the service logs, its "mailed" invitations among it
    DevService service{clock};
    std::unique_ptr<QmlHarness> harness;
    DevUser *owner = nullptr;
    DevUser *newcomer = nullptr;
    QString design;  // the owner's first space, selected at sign-in
    QString studio;  // the owner's second space
    QString tagId;   // a tag of `design`

    void SetUp() override {
        locator.reset();
        service.setConsole([this](const QString &line) { console.append(line); });
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        newcomer = &newVerifiedUser(service, "newbie");
        design = shareASpace(service, owner->id, {}, QStringLiteral("Дизайн"));
        studio = shareASpace(service, owner->id, {}, QStringLiteral("Студия"));
        const SpaceOutcome tag = store().manageTag(
            owner->id, {{"space_id", design}, {"action", "CREATE"}, {"tag", QJsonObject{{"name", "Дизайнер"}}}});
        tagId = tag.payload.value("tag").toObject().value("id").toString();

        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return spaces().spaces().size() == 2 && !spaces().selectedSpaceId().isEmpty(); }));
        if (spaces().selectedSpaceId() != design) spaces().selectSpace(design);
    }

    void TearDown() override {
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }
    SpacesProvider &spaces() { return locator.get<SpacesProvider>(); }
    SpaceInvitesProvider &invites() { return locator.get<SpaceInvitesProvider>(); }
    SpaceStore &store() { return service.stores().get<SpaceStore>(); }

    // The application's pages as the root window holds them, the main screen shown.
    void openApp(QSize size = {1280, 800}) {
        ASSERT_TRUE(showApplicationPages(harness, size)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(harness->isShown("spaceSelector"));
    }

    // Space menu → "Теги и права": the members page of the selected space, on the tab named.
    void openMembersTab(const QString &tabButton) {
        harness->click("selectorHeader");
        ASSERT_TRUE(spinUntil([&] { return harness->isShown("spaceMenuTags"); })) << "the space menu opens";
        harness->click("spaceMenuTags");
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return harness->isShown(tabButton);
        })) << "the members page offers its tabs to a manager";
        harness->click(tabButton);
        ASSERT_TRUE(spinUntil([&] { return !invites().isLoadingLinks() && !invites().isLoadingRequests(); }));
        harness->settle();
    }

    void typeInto(const QString &fieldName, const QString &text) {
        ASSERT_TRUE(harness->typeInto(fieldName, text)) << fieldName.toStdString();
    }

    // Shows `name` once loopback I/O has delivered what it waits for.
    bool showsSoon(const QString &name) { return harness->showsSoon(name); }

    // With VINTORRA_SCREENSHOTS set, what the page shows at the two widths where its forms change.
    void saveAtReviewWidths(const QString &name) {
        for (const int width : {760, 560}) {
            harness->resize({width, 800});
            harness->saveForReview(QStringLiteral("%1_%2").arg(name).arg(width));
        }
        harness->resize({1280, 800});
    }

    // The button's label is drawn whole inside it (a button sized only by its padding was a sliver).
    bool showsWholeLabel(const QString &buttonName) {
        QQuickItem *button = harness->find(buttonName);
        if (!button) return false;
        const QString label = button->property("text").toString();
        QList<QQuickItem *> pending = button->childItems();
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item != button && item->property("text").toString() == label)
                return item->implicitWidth() > 0 && item->implicitWidth() <= button->width();
            pending.append(item->childItems());
        }
        return false;
    }

    QString snackText() { return locator.get<SnackBarService>().text(); }

    // The newcomer, on a connection of their own, asks to join by a link of the owner's.
    QString requestToJoin(const QString &token) {
        MemberConnection member(service, clock, *newcomer, locator.get<ApiConfig>());
        return member.request("space.invite_link.request_join", QJsonObject{{"token", token}}).value("request_id").toString();
    }

    // A link of `spaceId` that needs approval, made the way the links tab makes it.
    QString approvalLinkToken(const QString &spaceId) {
        EXPECT_TRUE(runTask(invites().generateLink(spaceId, QString("Кандидаты"), 0, 0, true, {})));
        return invites().lastGeneratedLink()->link.url.section(QLatin1Char('/'), -1);
    }
};

} // namespace

TEST_F(InviteViewsTest, AnEmailInvitationGoesOutFromTheInvitesTabOfTheSpaceMenu) {
    openApp();
    openMembersTab("invitesTabButton");
    EXPECT_TRUE(showsWholeLabel("emailInviteButton"));
    harness->click("emailInviteButton");
    ASSERT_TRUE(showsSoon("invitePeopleDialog"));
    EXPECT_TRUE(showsWholeLabel("sendInviteButton"));
    saveAtReviewWidths("invite_email_dialog");

    // A malformed address is refused in place and nothing is sent.
    typeInto("inviteEmailField", "friend@");
    harness->click("sendInviteButton");
    EXPECT_EQ(harness->property("inviteEmailField", "errorText").toString(), "Введите корректный адрес email");
    EXPECT_FALSE(console.join('\n').contains("[mail]"));

    typeInto("inviteEmailField", "example.org");
    harness->click("sendInviteButton");
    ASSERT_TRUE(spinUntil([&] { return console.join('\n').contains("[mail] Invitation to \"Дизайн\" for friend@example.org"); }))
        << console.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return snackText() == "Приглашение отправлено"; })) << snackText().toStdString();
    harness->settle();
    EXPECT_TRUE(harness->isShown("invitePeopleDialog")) << "the dialog stays for the next address";
    EXPECT_EQ(harness->property("inviteEmailField", "text").toString(), "");

    // Someone who already has an account is added at once, to the page's space.
    typeInto("inviteEmailField", "newbie@example.org");
    harness->click("sendInviteButton");
    ASSERT_TRUE(spinUntil([&] { return snackText() == "Пользователь добавлен в пространство"; })) << snackText().toStdString();
    EXPECT_TRUE(store().isMember(design, newcomer->id));
    EXPECT_FALSE(store().isMember(studio, newcomer->id));
}

TEST_F(InviteViewsTest, ANewLinkIsListedInTheLinksTabAndARevokedOneMovesToTheArchive) {
    openApp();
    openMembersTab("invitesTabButton");
    EXPECT_TRUE(harness->isShown("noCustomLinks"));
    EXPECT_TRUE(showsWholeLabel("newLinkButton"));
    harness->click("newLinkButton");
    ASSERT_TRUE(showsSoon("inviteLinkDialog"));
    saveAtReviewWidths("invite_link_dialog");
    // The form is inside the dialog: the chip and the button below the switches take the clicks
    // (a dialog shrunk to its title let the modal overlay swallow them).
    typeInto("linkLabelField", "Кандидаты");
    EXPECT_TRUE(harness->property("approvalSwitch", "checked").toBool()) << "a new link asks for approval unless told not to";
    harness->click("tagChoice_Дизайнер");
    EXPECT_TRUE(harness->property("tagChoice_Дизайнер", "checked").toBool());
    EXPECT_TRUE(showsWholeLabel("createLinkButton"));
    harness->click("createLinkButton");
    ASSERT_TRUE(spinUntil([&] { return !invites().activeCustomLinks().isEmpty(); }));
    const SpaceInviteLink made = invites().activeCustomLinks().first();
    EXPECT_EQ(made.label, QString("Кандидаты"));
    EXPECT_TRUE(made.requireApproval);
    EXPECT_EQ(made.tagIds, QStringList{tagId});
    ASSERT_TRUE(showsSoon("generatedLinkUrl"));
    EXPECT_EQ(harness->property("generatedLinkUrl", "text").toString(), made.url);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), made.url) << "the new link is copied at once";
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("inviteLinkDialog"));

    const QString row = "customLink_" + made.id;
    ASSERT_TRUE(showsSoon(row)) << "the link stands in the active list";
    EXPECT_FALSE(harness->isShown("noCustomLinks"));
    EXPECT_EQ(harness->property("activeLinksSegment", "text").toString(), "Активные 1");
    saveAtReviewWidths("invites_tab");

    harness->click("linkActions_" + made.id);
    ASSERT_TRUE(showsSoon("revokeLink_" + made.id));
    harness->click("revokeLink_" + made.id);
    ASSERT_TRUE(showsSoon("inviteQuestion"));
    harness->click("inviteQuestionConfirm");
    ASSERT_TRUE(spinUntil([&] { return invites().archivedLinks().size() == 1; }));
    harness->settle();
    EXPECT_FALSE(harness->isShown(row)) << "gone from the active list";
    EXPECT_EQ(harness->property("archivedLinksSegment", "text").toString(), "Архив 1");
    harness->click("archivedLinksSegment");
    EXPECT_TRUE(harness->isShown(row)) << "kept in the archive";
    EXPECT_FALSE(harness->property("linkActions_" + made.id, "enabled").toBool()) << "an archived link offers no actions";
    saveAtReviewWidths("invites_archive");
}

// The page names its own space in every decision. The manager looked at the other space's
// requests first, so a decision that took the holder's earlier space, or a request record's, would
// be refused by the service and leave the request pending.
TEST_F(InviteViewsTest, RequestsAreApprovedAndRejectedInTheSpaceOfTheTabTheyAreShownIn) {
    const QString studioToken = approvalLinkToken(studio);
    openApp();
    openMembersTab("requestsTabButton");
    EXPECT_EQ(invites().currentSpaceIdText(), design);
    EXPECT_TRUE(harness->isShown("noRequests"));
    ASSERT_TRUE(locator.get<Navigator>().pop());
    harness->settle();

    harness->click("selectorHeader");
    ASSERT_TRUE(showsSoon("spaceRow_" + studio));
    harness->click("spaceRow_" + studio);
    ASSERT_EQ(spaces().selectedSpaceId(), studio);
    openMembersTab("requestsTabButton");
    EXPECT_EQ(invites().currentSpaceIdText(), studio);

    // The newcomer asks while the tab is open: the row and the tab's count arrive live.
    const QString first = requestToJoin(studioToken);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(showsSoon("approve_" + first));
    EXPECT_EQ(harness->property("requestsTabButton", "text").toString(), "Заявки  1");
    saveAtReviewWidths("requests_tab");
    harness->click("approve_" + first);
    ASSERT_TRUE(spinUntil([&] { return store().isMember(studio, newcomer->id); }));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("noRequests");
    }));
    EXPECT_EQ(harness->property("requestsTabButton", "text").toString(), "Заявки");

    // A second person's request is turned down from the same tab.
    DevUser *other = &newVerifiedUser(service, "third");
    newcomer = other;
    const QString second = requestToJoin(studioToken);
    ASSERT_TRUE(showsSoon("reject_" + second));
    harness->click("reject_" + second);
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("noRequests");
    }));
    EXPECT_FALSE(store().isMember(studio, other->id));
    EXPECT_EQ(invites().pendingRequestsCount(), 0);
    EXPECT_TRUE(invites().actionErrorText().isEmpty()) << invites().actionErrorText().toStdString();
}

// Two people ask; the manager ticks both and approves them at once after the question.
TEST_F(InviteViewsTest, TickedRequestsAreApprovedTogetherAfterTheQuestion) {
    const QString token = approvalLinkToken(design);
    openApp();
    openMembersTab("requestsTabButton");
    const QString first = requestToJoin(token);
    DevUser *firstPerson = newcomer;
    newcomer = &newVerifiedUser(service, "second");
    const QString second = requestToJoin(token);
    ASSERT_TRUE(showsSoon("tick_" + second));
    ASSERT_TRUE(showsSoon("tick_" + first));

    harness->click("tick_" + first);
    harness->click("tick_" + second);
    harness->settle();
    harness->click("approveSelectedButton");
    ASSERT_TRUE(showsSoon("bulkApproveQuestion"));
    harness->click("bulkApproveConfirm");
    ASSERT_TRUE(spinUntil([&] { return store().isMember(design, firstPerson->id) && store().isMember(design, newcomer->id); }));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return harness->isShown("noRequests");
    }));
    EXPECT_TRUE(invites().actionErrorText().isEmpty()) << invites().actionErrorText().toStdString();
}

