/*
 * Loads the account and main screens in a QML harness and drives them as a user would, by typing,
 * clicking, pressing keys and resizing, with fakes for sign-in, session, spaces and signing out.
 * The fixture registers the fakes in the service locator before it builds the harness; a test then
 * changes a fake, calls its notify where the screen has to hear of it, and settles the harness
 * before looking. Navigation is checked apart from loading: the navigator tells where a screen
 * wants to go, while the harness keeps showing the file it was last given.
 */
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "domain/entities/appearance_settings.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/account_session_actions.h"
#include "theme/app_theme.h"

#include "support/async_helpers.h"
#include "support/fake_auth_port.h"
#include "support/fake_start_sources.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Counts sign-outs, so that a test can tell a confirmed one from a cancelled one. Deleting an
// account completes at once with no result and no error text.
class FakeAccountActions final : public AccountSessionActions {
public:
    QCoro::Task<std::optional<AccountDeleteResult>> deleteAccount(QString) override { co_return std::nullopt; }
    QString lastError() const override { return {}; }
    QCoro::Task<> signOut() override {
        // A QCoro task starts running when it is called, so the count has already risen when
        // signOut returns to its caller.
        ++signOuts;
        co_return;
    }
    bool isOwnSpace(const QString &) const override { return false; }
    int signOuts = 0;
};

// Builds the same user each time except for the verified flag. The first and last name are what
// the profile strip is expected to show joined, as "Ann Lee".
User newUser(bool verified) {
    User user;
    user.userId = "u1";
    user.username = "ann";
    user.email = "ann@x.io";
    user.firstName = "Ann";
    user.lastName = "Lee";
    user.emailVerified = verified;
    return user;
}

// Gives each test its own fakes and harness, and the helpers for typing, reading a field and
// taking screenshots. The locator is shared by the whole process, so what SetUp registers there
// has to be taken out again in TearDown.
class AccountScreensViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        // The fakes go in before the harness is built, so that a lookup made while it is built or
        // while a page loads finds them. The fixture keeps its own shared pointer to each one a
        // test needs to change or read.
        locator.registerSingleton<Clock>(clock);
        locator.registerSingleton<EventBus>(std::make_shared<EventBus>());
        locator.registerSingleton<AuthPort>(auth);
        locator.registerSingleton<AccountSessionActions>(actions);
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(spaces);
        harness = std::make_unique<QmlHarness>();
        // The navigator is not among the services registered above, so it is fetched only once the
        // harness exists.
        Navigator &navigator = getIt<Navigator>();
        // Pages that the tests navigate to need a name the navigator knows. Those it lacks get a
        // placeholder address, which is enough here because the tests read only names, ids and
        // depth from the navigator; pages already known keep their own address.
        for (const char *page : {"RegisterScreen", "RegistrationFlowScreen", "LoginScreen", "AppInitializer", "SecurityScreen"})
            if (!navigator.hasPage(page)) navigator.registerPage(page, QUrl("qrc:/Vintorra/none.qml"));
    }
    void TearDown() override {
        // The harness goes first, so that the screens are gone before the locator drops the
        // services they use.
        harness.reset();
        ServiceLocator::instance().reset();
    }
    // Screenshots for a person to look at, when VINTORRA_SCREENSHOTS names a folder; in both themes.
    void shootBothThemes(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        auto &theme = getIt<AppTheme>();
        harness->saveScreenshot(QDir(folder).filePath(name + "-light.png"));
        // The theme and then the window are settled before the next picture, so that it does not
        // catch the change of colours halfway. Ending on light again leaves the test as it was and
        // keeps the next "-light" picture true to its name.
        theme.setThemeMode(ThemeMode::Dark);
        theme.settle();
        harness->settle();
        harness->saveScreenshot(QDir(folder).filePath(name + "-dark.png"));
        theme.setThemeMode(ThemeMode::Light);
        theme.settle();
        harness->settle();
    }
    // Types after the text the field already holds; it does not replace it. The assertion leaves
    // only this helper, so after a failure the test itself goes on with the failure recorded.
    void typeInto(const QString &fieldName, const QString &text) {
        ASSERT_TRUE(harness->typeInto(fieldName, text)) << fieldName.toStdString();
    }
    QString textOf(const QString &fieldName) { return harness->property(fieldName, "text").toString(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeAuthPort> auth = std::make_shared<FakeAuthPort>();
    std::shared_ptr<FakeAccountActions> actions = std::make_shared<FakeAccountActions>();
    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<FakeSpaceListSource> spaces = std::make_shared<FakeSpaceListSource>();
    std::unique_ptr<QmlHarness> harness;
};

} // namespace

TEST_F(AccountScreensViewTest, RegisterFormFiltersTheNicknameChecksAfterTheFirstPressAndHandsOverToTheGate) {
    // The returned id is handed to the screen as pageId, which ties the loaded file to its entry
    // on the navigator's stack.
    const int id = getIt<Navigator>().replaceAll("RegisterScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/RegisterScreen.qml", {{"pageId", id}}, {900, 820}))
        << harness->errors().toStdString();
    shootBothThemes("register");

    // The hyphen and the Cyrillic letter are dropped while the underscore and the digit stay, so
    // "an-n_я1" ends as "ann_1".
    typeInto("registerNickname", QString::fromUtf8("an-n_я1"));
    EXPECT_EQ(textOf("registerNickname"), "ann_1");
    typeInto("registerEmail", "ann@x.io");
    typeInto("registerPassword", "password1");
    typeInto("registerConfirmation", "password2");
    EXPECT_EQ(harness->property("registerConfirmation", "errorText").toString(), "");  // quiet before the first press

    harness->click("registerSubmit");
    EXPECT_EQ(harness->property("registerConfirmation", "errorText").toString(), "Пароли не совпадают");
    // The mismatch is caught in the form itself, before the sign-in side is asked for anything.
    EXPECT_TRUE(auth->calls.isEmpty());
    shootBothThemes("register-errors");

    // The focus goes to the input inside the field, so that Backspace turns "password2" into
    // "password"; the "1" typed next makes it "password1", equal to the first entry.
    harness->find("registerConfirmation")->property("field").value<QQuickItem *>()->forceActiveFocus();
    harness->key(Qt::Key_Backspace);
    typeInto("registerConfirmation", "1");
    EXPECT_EQ(harness->property("registerConfirmation", "errorText").toString(), "");  // re-checked while typing

    harness->click("registerSubmit");
    // A single entry shows both that the first press sent nothing and that the filtered nickname
    // is the one sent.
    EXPECT_EQ(auth->calls, QStringList({"register ann_1 ann@x.io password1"}));
    EXPECT_EQ(getIt<Navigator>().currentPage(), "AppInitializer");
    // A depth of 1 means that the form is no longer under the gate, so going back cannot reopen
    // it.
    EXPECT_EQ(getIt<Navigator>().depth(), 1);
}

TEST_F(AccountScreensViewTest, RegisterFormShowsARefusalInTheBanner) {
    // The fake answers with a code and a message; the banner is expected to show the message, not
    // the code.
    auth->registerOutcome = {"unauthenticated", "Пользователь с таким email уже существует", {}};
    const int id = getIt<Navigator>().replaceAll("RegisterScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/RegisterScreen.qml", {{"pageId", id}}, {900, 820}));
    typeInto("registerNickname", "ann");
    typeInto("registerEmail", "ann@x.io");
    typeInto("registerPassword", "password1");
    typeInto("registerConfirmation", "password1");
    harness->key(Qt::Key_Return);  // Enter in the confirmation submits
    EXPECT_TRUE(harness->isShown("registerError"));
    EXPECT_EQ(harness->property("registerError", "message").toString(), "Пользователь с таким email уже существует");
    // A refused registration must not navigate: the user stays on the form and can correct it.
    EXPECT_EQ(getIt<Navigator>().currentPage(), "RegisterScreen");
    harness->click("registerToLogin");
    EXPECT_EQ(getIt<Navigator>().currentPage(), "LoginScreen");
}

TEST_F(AccountScreensViewTest, FlowOpensOnTheVerificationForAJustRegisteredUserAndEndsAtTheGate) {
    // Signed in, unverified and just registered together put the flow on its verification step.
    // Without this session the flow starts on the registration form, as the next test shows.
    auth->setSession("authenticated", newUser(false));
    auth->isJustRegistered = true;
    // The space appears only when the flow asks the fake to load, so the count of 1 below shows
    // that skipping the verification led to exactly one load.
    spaces->loadOutcome = [](FakeSpaceListSource &s) { s.ids = {"s1"}; };
    Navigator &navigator = getIt<Navigator>();
    // The flow lies on top of the gate here, so the final depth of 1 shows that it has left the
    // stack and not merely been covered by another page.
    navigator.replaceAll("AppInitializer");
    const int id = navigator.push("RegistrationFlowScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/RegistrationFlowScreen.qml", {{"pageId", id}}, {900, 700}))
        << harness->errors().toStdString();
    harness->settle();
    EXPECT_TRUE(harness->isShown("verifyButton"));
    shootBothThemes("registration-verification");

    ASSERT_TRUE(harness->isShown("skipVerification"));
    harness->click("skipVerification");
    pumpEvents();
    harness->settle();
    EXPECT_EQ(spaces->loadCount, 1);
    EXPECT_TRUE(session->spacesLoaded());
    EXPECT_EQ(navigator.currentPage(), "AppInitializer");
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(AccountScreensViewTest, FlowShowsAFailedSpaceLoadWithItsRetry) {
    spaces->loadOutcome = [](FakeSpaceListSource &s) { s.error = "Network error"; };
    const int id = getIt<Navigator>().replaceAll("RegistrationFlowScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/RegistrationFlowScreen.qml", {{"pageId", id}}, {900, 700}));
    EXPECT_TRUE(harness->isShown("registerSubmit"));  // a new flow starts on the form
    auth->setSession("authenticated", newUser(true));
    QObject *model = harness->root()->findChild<QObject *>("registrationFlow");
    ASSERT_TRUE(model);
    // Tells the flow's model by name that the verification is over, instead of walking through the
    // form. The load of the spaces follows at once and fails with the error set above.
    QMetaObject::invokeMethod(model, "verificationCompleted");
    harness->settle();
    EXPECT_EQ(harness->property("loadingError", "text").toString(), "Network error");
    EXPECT_TRUE(harness->isShown("retryButton"));
    shootBothThemes("registration-space-error");

    // The second load clears the error as well as giving a space, so that the same fake goes from
    // failing to succeeding.
    spaces->loadOutcome = [](FakeSpaceListSource &s) {
        s.error.clear();
        s.ids = {"s1"};
    };
    harness->click("retryButton");
    harness->settle();
    // One load failed and one came from the retry; more would mean that the flow loads again by
    // itself.
    EXPECT_EQ(spaces->loadCount, 2);
    EXPECT_EQ(getIt<Navigator>().currentPage(), "AppInitializer");
}

TEST_F(AccountScreensViewTest, ProfileMenuShowsTheUserAndSignsOutOnlyAfterYes) {
    ASSERT_TRUE(harness->loadInline(R"(
        Rectangle {
            width: 240; height: 400
            color: Theme.appColors.secondaryBackground
            ProfileMenu { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: implicitHeight }
        })",
                                    {240, 460}))
        << harness->errors().toStdString();
    EXPECT_FALSE(harness->isShown("profileMenu"));  // no user yet: no strip

    auth->setSession("authenticated", newUser(true));
    harness->settle();
    EXPECT_TRUE(harness->isShown("profileMenu"));
    EXPECT_EQ(harness->property("profileMenuName", "text").toString(), "Ann Lee");
    EXPECT_EQ(harness->property("profileMenuStatus", "text").toString(), "В сети");
    EXPECT_TRUE(harness->isShown("profileMenuOnlineDot"));
    shootBothThemes("profile-menu-strip");

    // Opens the menu and chooses signing out, leaving the question open for the caller to answer.
    // It is run twice, once for each answer. An assertion that fails in here leaves only the
    // lambda, not the test.
    const auto chooseSignOut = [&] {
        harness->click("profileMenuButton");
        ASSERT_TRUE(harness->isShown("profileMenuItem_logout"));
        harness->click("profileMenuItem_logout");
        ASSERT_TRUE(harness->isShown("signOutConfirm"));
    };
    harness->click("profileMenuButton");
    EXPECT_TRUE(harness->isShown("profileMenuItem_profile"));
    shootBothThemes("profile-menu-open");
    harness->click("profileMenuItem_close");
    EXPECT_FALSE(harness->isShown("profileMenuItem_profile"));

    chooseSignOut();
    shootBothThemes("profile-menu-sign-out");
    harness->click("signOutCancel");
    // Neither choosing the menu entry nor cancelling may sign out; the count rises only with the
    // confirming click further down.
    EXPECT_EQ(actions->signOuts, 0);
    EXPECT_FALSE(harness->isShown("signOutConfirm"));
    chooseSignOut();
    harness->click("signOutConfirm");
    EXPECT_EQ(actions->signOuts, 1);

    // The fake only counts the sign-out and leaves the session alone, so the strip is still there
    // and its menu can be opened again.
    harness->click("profileMenuButton");
    harness->click("profileMenuItem_security");
    EXPECT_EQ(getIt<Navigator>().currentPage(), "SecurityScreen");
}

// The main screen's frame follows the session and the space list: progress, then the first-space
// form for a user without spaces, then the frame in the layout the width calls for.
TEST_F(AccountScreensViewTest, MainScreenShowsProgressFirstSpaceOrTheFrame) {
    auth->setSession("authenticated", newUser(true));
    session->sessionState = SessionState::Authenticated;
    // The list is empty but still loading. Progress has to win over the first-space form here,
    // since a user with spaces would otherwise briefly be asked to create one.
    spaces->loading = true;
    ASSERT_TRUE(harness->load("presentation/screens/MainScreen.qml")) << harness->errors().toStdString();
    EXPECT_TRUE(harness->isShown("mainProgress"));
    EXPECT_FALSE(harness->isShown("desktopLayout"));

    spaces->loading = false;
    // Setting the fake's fields alone tells nobody; notify makes the screen read them again. An
    // empty list that is no longer loading now means a user without spaces.
    spaces->notify();
    harness->settle();
    EXPECT_FALSE(harness->isShown("mainProgress"));
    EXPECT_TRUE(harness->property("createFirstSpace", "active").toBool());

    spaces->ids = {"s1", "s2"};
    spaces->current = "s2";
    spaces->notify();
    harness->settle();
    EXPECT_FALSE(harness->property("createFirstSpace", "active").toBool());
    EXPECT_TRUE(harness->isShown("desktopLayout"));
    EXPECT_FALSE(harness->isShown("narrowLayout"));
    shootBothThemes("main-frame");

    // 600 is on the narrow side of the 700 by which the column test below tells the two layouts
    // apart.
    harness->resize({600, 720});
    harness->settle();
    EXPECT_FALSE(harness->isShown("desktopLayout"));
    EXPECT_TRUE(harness->isShown("narrowLayout"));
    // The narrow layout's conversation list (with the selector and the profile menu) can be opened.
    EXPECT_FALSE(harness->isShown("conversationsScrim"));
    harness->click("openConversationsButton");
    EXPECT_TRUE(harness->isShown("conversationsScrim"));
    shootBothThemes("main-narrow-open");
}

// A field's message and the form's failure go as soon as the user corrects a field, not only at
// the next press.
TEST_F(AccountScreensViewTest, SignInMessagesGoWhileTheUserCorrectsTheFields) {
    const int id = getIt<Navigator>().replaceAll("LoginScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/LoginScreen.qml", {{"pageId", id}}, {900, 700}))
        << harness->errors().toStdString();
    // Pressing with both fields empty brings up both messages, so that each can then be seen to go
    // on its own.
    harness->click("loginButton");
    pumpEvents();
    harness->settle();
    ASSERT_NE(harness->property("loginEmail", "errorText").toString(), "");
    ASSERT_NE(harness->property("loginPassword", "errorText").toString(), "");
    typeInto("loginEmail", "ann@x.io");
    EXPECT_EQ(harness->property("loginEmail", "errorText").toString(), "");
    EXPECT_NE(harness->property("loginPassword", "errorText").toString(), "") << "the other field is not corrected yet";
    typeInto("loginPassword", "password1");
    EXPECT_EQ(harness->property("loginPassword", "errorText").toString(), "");

    // The fields now pass the form's own checks and the refusal comes from the fake, so it shows
    // as the form's failure and not under a field.
    auth->loginOutcome = {"unauthenticated", "Неверный email или пароль", {}};
    harness->click("loginButton");
    pumpEvents();
    harness->settle();
    ASSERT_TRUE(harness->isShown("loginError"));
    // One more character in the password is enough to take the failure away, with no second press.
    typeInto("loginPassword", "2");
    EXPECT_FALSE(harness->isShown("loginError"));
}

// After a reset the user signs in on a fresh form: the one that opened the recovery, with its old
// failure and password, is replaced.
TEST_F(AccountScreensViewTest, PasswordResetReturnsToAFreshSignInForm) {
    Navigator &navigator = getIt<Navigator>();
    // Builds a stack of three: welcome, sign-in, recovery. The recovery is given the id of the
    // sign-in page, so that it can tell which page to replace.
    navigator.replaceAll("/welcome");
    const int signIn = navigator.push("LoginScreen");
    const int recovery = navigator.push("PasswordRecoveryFlowScreen", {{"signInPageId", signIn}});
    ASSERT_TRUE(harness->load("presentation/screens/auth/PasswordRecoveryFlowScreen.qml",
                              {{"pageId", recovery}, {"signInPageId", signIn}}, {900, 700}))
        << harness->errors().toStdString();
    QObject *model = harness->root()->findChild<QObject *>("recoveryModel");
    ASSERT_TRUE(model);
    // The steps are run on the model in the order a user would take them: address, code, new
    // password. Events are pumped after each request, since its answer has to arrive before the
    // model moves on.
    QMetaObject::invokeMethod(model, "requestPin", Q_ARG(QString, "ann@x.io"));
    pumpEvents();
    auto *pin = qvariant_cast<QObject *>(model->property("pin"));
    ASSERT_TRUE(pin);
    // The whole code is passed with index 0 in one call, instead of one call for each character.
    QMetaObject::invokeMethod(pin, "textChanged", Q_ARG(int, 0), Q_ARG(QString, "1234"));
    QMetaObject::invokeMethod(model, "requestReset", Q_ARG(QString, "newpassword1"), Q_ARG(QString, "newpassword1"));
    pumpEvents();
    harness->settle();
    ASSERT_EQ(model->property("step").toString(), "success");

    harness->click("backToSignIn");
    EXPECT_EQ(navigator.currentPage(), "LoginScreen");
    // The page name alone would not do: going back to the old form also shows LoginScreen, but
    // under its old id. A different id proves that the form is new.
    EXPECT_NE(navigator.currentPageId(), signIn);
    EXPECT_FALSE(navigator.isShown(signIn));
    // The welcome page and the new form; both the recovery and the old form are gone.
    EXPECT_EQ(navigator.depth(), 2);
}

// An address far wider than the window stays inside it: wrapped on the verification page, cut
// short (with its end elided) in the profile's read-only field.
TEST_F(AccountScreensViewTest, LongAddressesStayInsideTheirPlace) {
    User user = newUser(false);
    // 120 letters, the sign, 60 letters and an ending of 8 make 189 characters with no space to
    // break at, far more than fits a window 480 wide.
    user.email = QString(120, QChar('a')) + "@" + QString(60, QChar('b')) + ".example";
    auth->setSession("authenticated", user);
    ASSERT_TRUE(harness->load("presentation/screens/auth/EmailVerificationScreen.qml", {}, {480, 700}))
        << harness->errors().toStdString();
    harness->settle();
    // Compares the left and right edges of the item's box, in scene coordinates, with the window.
    // An item that is not found counts as outside, so a renamed one fails the test instead of
    // passing unnoticed.
    const auto insideWindow = [this](const QString &name) {
        QQuickItem *item = harness->find(name);
        if (!item) return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.left() >= 0 && box.right() <= harness->window()->width();
    };
    EXPECT_TRUE(insideWindow("verificationEmail"));
    EXPECT_TRUE(insideWindow("verifyButton"));
    shootBothThemes("verification-long-email");

    // The address is pasted into the QML source between quotes, which works because it holds only
    // letters, the sign and a dot; a quote or backslash would need escaping.
    ASSERT_TRUE(harness->loadInline("Item { ReadOnlyField { objectName: \"field\"; width: 300; label: \"Email\"; value: \"" +
                                        user.email.toUtf8() + "\" } }",
                                    {400, 100}))
        << harness->errors().toStdString();
    harness->settle();
    QQuickItem *value = harness->find("readOnlyValue");
    ASSERT_TRUE(value);
    // The edge is measured in the field's own coordinates, so it is held against the field's width
    // of 300 and not the window's 400.
    EXPECT_LE(value->mapRectToItem(harness->find("field"), QRectF(0, 0, value->width(), value->height())).right(), 300);
    // Lying inside the field is not enough, since text could also be clipped there; truncated is
    // true only when the text was really cut short by eliding.
    EXPECT_TRUE(value->property("truncated").toBool());
}

// A user without spaces sees only the first-space page: it must still lead to the e-mail
// verification they skipped, and to the profile strip with the settings and signing out.
TEST_F(AccountScreensViewTest, FirstSpacePageOffersVerificationSettingsAndSignOut) {
    auth->setSession("authenticated", newUser(false));
    session->sessionState = SessionState::Authenticated;
    session->verified = false;
    Navigator &navigator = getIt<Navigator>();
    const int id = navigator.replaceAll("/main");
    ASSERT_TRUE(harness->load("presentation/screens/MainScreen.qml", {{"pageId", id}})) << harness->errors().toStdString();
    harness->settle();
    ASSERT_TRUE(harness->property("createFirstSpace", "active").toBool());
    ASSERT_TRUE(harness->isShown("verificationBanner"));
    EXPECT_TRUE(harness->isShown("profileMenu"));
    shootBothThemes("first-space-unverified");

    harness->click("verificationBanner");
    EXPECT_EQ(navigator.currentPage(), "EmailVerificationScreen");
    EXPECT_EQ(navigator.depth(), 2);
    // Only the navigator moves back. The harness has kept the main screen loaded all along, so the
    // next click lands on it directly.
    navigator.pop();

    harness->click("profileMenuButton");
    harness->click("profileMenuItem_appearance");
    EXPECT_EQ(navigator.currentPage(), "AppearanceSettingsScreen");
    navigator.pop();
    harness->click("profileMenuButton");
    harness->click("profileMenuItem_logout");
    harness->click("signOutConfirm");
    EXPECT_EQ(actions->signOuts, 1);

    // Verified (here or on another device): the offer goes.
    session->verified = true;
    // Only the session's flag has changed, while the signed-in user is still the unverified one
    // from the start; the banner therefore has to follow the session.
    session->notify();
    harness->settle();
    EXPECT_FALSE(harness->isShown("verificationBanner"));
}

// The conversation column (space selector, profile menu) is built once: a change of width layout
// moves the same items between the desktop slot and the drawer instead of building another set.
TEST_F(AccountScreensViewTest, MainScreenKeepsOneConversationColumnAcrossWidthLayouts) {
    auth->setSession("authenticated", newUser(true));
    session->sessionState = SessionState::Authenticated;
    spaces->ids = {"s1"};
    spaces->current = "s1";
    ASSERT_TRUE(harness->load("presentation/screens/MainScreen.qml")) << harness->errors().toStdString();
    // Counts the items of a QML type by walking the whole visual tree, hidden items included. Qt
    // names such classes after the type followed by "_QMLTYPE" and a number; matching that suffix
    // too keeps a longer name, such as SpaceSelectorRow, from being counted as SpaceSelector.
    auto instancesOf = [this](const char *type) {
        int count = 0;
        QList<QQuickItem *> pending{harness->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(type) + "_QMLTYPE")) ++count;
            pending.append(item->childItems());
        }
        return count;
    };
    // A QPointer turns null when its item is destroyed, so a column that was rebuilt is noticed
    // even if a new one has the same name.
    QPointer<QQuickItem> column = harness->find("conversationColumn");
    QPointer<QQuickItem> selector = harness->find("spaceSelector");
    QPointer<QQuickItem> profileMenu = harness->find("profileMenu");
    ASSERT_TRUE(column && selector && profileMenu);
    EXPECT_EQ(column->parentItem(), harness->find("conversationsSlot"));
    EXPECT_EQ(instancesOf("SpaceSelector"), 1);
    EXPECT_EQ(instancesOf("ProfileMenu"), 1);
    EXPECT_TRUE(harness->isShown("spaceSelector"));

    // From the wide start the widths go narrow, wide and narrow again, so the column moves into
    // the drawer, back to the desktop slot and into the drawer once more.
    for (const QSize size : {QSize(600, 720), QSize(1280, 720), QSize(500, 720)}) {
        harness->resize(size);
        harness->settle();
        ASSERT_TRUE(column && selector && profileMenu) << "rebuilt at width " << size.width();
        EXPECT_EQ(harness->find("spaceSelector"), selector.data());
        EXPECT_EQ(harness->find("profileMenu"), profileMenu.data());
        EXPECT_EQ(instancesOf("SpaceSelector"), 1);
        EXPECT_EQ(instancesOf("ProfileMenu"), 1);
        EXPECT_EQ(column->parentItem(), harness->find(size.width() < 700 ? "drawerSlot" : "conversationsSlot"));
    }
    // In the narrow layout the same column shows once the drawer opens.
    harness->click("openConversationsButton");
    EXPECT_TRUE(harness->isShown("spaceSelector"));
    EXPECT_TRUE(harness->isShown("profileMenu"));
}

// Whoever works from the keyboard sees where Space or Enter will act: every button that Tab reaches
// on these screens shows it while it holds the focus.
TEST_F(AccountScreensViewTest, EveryButtonTabReachesShowsAFocusRing) {
    auth->setSession("authenticated", newUser(false));
    session->sessionState = SessionState::Authenticated;
    session->verified = false;
    // Each row names the page put on the stack, the file loaded for it and whether the user has a
    // space, which lets the main screen be checked in both of its forms.
    const struct {
        const char *page;
        const char *file;
        bool withSpace;
    } screens[] = {
        {"LoginScreen", "presentation/screens/auth/LoginScreen.qml", false},
        {"RegisterScreen", "presentation/screens/auth/RegisterScreen.qml", false},
        {"PasswordRecoveryFlowScreen", "presentation/screens/auth/PasswordRecoveryFlowScreen.qml", false},
        {"EmailVerificationScreen", "presentation/screens/auth/EmailVerificationScreen.qml", false},
        // A user without spaces: the first-space form with the verification strip and the profile strip.
        {"/main", "presentation/screens/MainScreen.qml", false},
        // The frame: the profile strip (the space selector's own test covers the selector).
        {"/main", "presentation/screens/MainScreen.qml", true},
    };
    Navigator &navigator = getIt<Navigator>();
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.file);
        // The spaces are set before the load, so that the screen is built in the state its row
        // asks for and nothing is left from the round before.
        spaces->ids = screen.withSpace ? QStringList{"s1"} : QStringList{};
        spaces->current = screen.withSpace ? std::optional<QString>("s1") : std::nullopt;
        navigator.replaceAll("/welcome");
        const int id = navigator.push(screen.page);
        ASSERT_TRUE(harness->load(screen.file, {{"pageId", id}}, {1280, 820})) << harness->errors().toStdString();
        harness->settle();
        const QList<QQuickItem *> buttons = harness->tabbableButtons();
        // With no buttons found the loop below would check nothing and the test would pass for the
        // wrong reason.
        EXPECT_FALSE(buttons.isEmpty());
        for (QQuickItem *button : buttons) {
            EXPECT_TRUE(harness->showsKeyboardFocus(button))
                << button->metaObject()->className() << " \"" << button->property("text").toString().toStdString()
                << "\" " << button->objectName().toStdString() << " at "
                << QDebug::toString(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))).toStdString();
        }
    }
}

// Escape does what the back arrow does on the page that is shown; a dialog open over a screen takes
// Escape first and closes without answering yes.
TEST_F(AccountScreensViewTest, EscapeLeavesAPageLikeItsBackArrowAndClosesDialogsFirst) {
    Navigator &navigator = getIt<Navigator>();
    navigator.replaceAll("/welcome");
    const int signIn = navigator.push("LoginScreen");
    ASSERT_TRUE(harness->load("presentation/screens/auth/LoginScreen.qml", {{"pageId", signIn}}, {900, 700}))
        << harness->errors().toStdString();
    typeInto("loginEmail", "ann@x.io");  // the keyboard is in a field, as it mostly is
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(navigator.currentPage(), "/welcome");
    EXPECT_EQ(navigator.depth(), 1);
    // The sign-in file is still loaded although its page has left the stack, so this Escape comes
    // with only the welcome page remaining, which must not be popped.
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(navigator.depth(), 1) << "the last page stays";

    auth->setSession("authenticated", newUser(true));
    ASSERT_TRUE(harness->loadInline(R"(
        Rectangle {
            width: 240; height: 400
            ProfileMenu { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: implicitHeight }
        })",
                                    {240, 460}))
        << harness->errors().toStdString();
    harness->click("profileMenuButton");
    ASSERT_TRUE(harness->isShown("profileMenuItem_logout"));
    // First Escape is tried on the open menu, then on the question that signing out brings up;
    // each has to close by itself.
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("profileMenuItem_logout")) << "the menu stays open";
    harness->click("profileMenuButton");
    harness->click("profileMenuItem_logout");
    ASSERT_TRUE(harness->isShown("signOutConfirm"));
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("signOutConfirm")) << "the dialog stays open";
    // Closing the question with Escape counts as a no, so nothing was signed out.
    EXPECT_EQ(actions->signOuts, 0);
}
