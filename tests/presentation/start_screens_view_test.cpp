#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/root_view.h"
#include "presentation/services/snack_bar_service.h"
#include "support/async_helpers.h"
#include "support/fake_start_sources.h"
#include "support/manual_clock.h"
#include "support/qml_harness.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class StartScreensViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton<Clock>(clock);
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(spaces);
        locator.registerSingleton<EventBus>(std::make_shared<EventBus>());
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
    }
    // Screenshots for a person to look at, when VINTORRA_SCREENSHOTS names a folder.
    void shoot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (!folder.isEmpty()) harness->saveScreenshot(QDir(folder).filePath(name + ".png"));
    }
    int pushPage(const char *name) { return getIt<Navigator>().replaceAll(name); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeSessionStateSource> session = std::make_shared<FakeSessionStateSource>();
    std::shared_ptr<FakeSpaceListSource> spaces = std::make_shared<FakeSpaceListSource>();
    std::unique_ptr<QmlHarness> harness;
};

TEST_F(StartScreensViewTest, WelcomeShowsProgressWhileCheckingThenTheOfferInBothThemes) {
    session->sessionState = SessionState::Checking;
    const int id = pushPage("/welcome");
    ASSERT_TRUE(harness->load("presentation/screens/WelcomeScreen.qml", {{"pageId", id}})) << harness->errors().toStdString();
    EXPECT_TRUE(harness->isShown("welcomeProgress"));
    EXPECT_FALSE(harness->isShown("welcomeOffer"));
    EXPECT_EQ(harness->find("signInButton"), nullptr) << "a stored session's start makes no offer it never shows";

    session->set(SessionState::Unauthenticated);
    harness->settle();
    EXPECT_TRUE(harness->isShown("welcomeOffer"));
    EXPECT_TRUE(harness->isShown("signInButton"));
    EXPECT_TRUE(harness->property("registerButton", "enabled").toBool());
    EXPECT_EQ(harness->find("welcomeLogo")->size(), QSizeF(120, 120));
    shoot("welcome-light");

    auto &theme = getIt<AppTheme>();
    theme.setThemeMode(ThemeMode::Dark);
    theme.settle();
    harness->settle();
    shoot("welcome-dark");
    theme.setThemeMode(ThemeMode::Light);
    theme.settle();
}

TEST_F(StartScreensViewTest, WelcomeHandsASignedInUserToTheGate) {
    session->sessionState = SessionState::Checking;
    const int id = pushPage("/welcome");
    ASSERT_TRUE(harness->load("presentation/screens/WelcomeScreen.qml", {{"pageId", id}}));
    session->set(SessionState::Authenticated);
    harness->settle();
    EXPECT_EQ(getIt<Navigator>().currentPage(), "AppInitializer");
}

TEST_F(StartScreensViewTest, WelcomeShowsTheSessionEndedBannerOnce) {
    session->banner = QStringLiteral("Сессия завершена");
    const int id = pushPage("/welcome");
    ASSERT_TRUE(harness->load("presentation/screens/WelcomeScreen.qml", {{"pageId", id}}));
    auto &snackBar = getIt<SnackBarService>();
    EXPECT_TRUE(snackBar.shown());
    EXPECT_EQ(snackBar.text(), "Сессия завершена");
    clock->advance(5s);
    EXPECT_FALSE(snackBar.shown());
}

TEST_F(StartScreensViewTest, ConnectionFailureScreenShowsReasonCountdownAndRetry) {
    session->sessionState = SessionState::ConnectionFailure;
    session->failureReason = ConnectionFailureReason::noInternet;
    session->nextRetry = clock->now().addMSecs(4600);
    const int id = pushPage("ConnectionFailureScreen");
    ASSERT_TRUE(harness->load("presentation/screens/ConnectionFailureScreen.qml", {{"pageId", id}}))
        << harness->errors().toStdString();
    EXPECT_EQ(harness->property("failureTitle", "text").toString(), "Нет подключения к интернету");
    EXPECT_EQ(harness->property("failureCountdown", "text").toString(), "Автоматическая попытка через 4 сек.");
    shoot("connection-failure");
    harness->click("failureRetry");
    EXPECT_EQ(session->retryCount, 1);
    clock->advance(4s);
    harness->settle();
    EXPECT_FALSE(harness->isShown("failureCountdown"));
    session->set(SessionState::Checking);
    harness->settle();
    EXPECT_FALSE(harness->isShown("failureRetry"));
}

TEST_F(StartScreensViewTest, GateShowsTheMappedErrorWithRetry) {
    session->sessionState = SessionState::Authenticated;
    spaces->error = "connection refused";
    const int id = pushPage("AppInitializer");
    ASSERT_TRUE(harness->load("presentation/screens/AppInitializer.qml", {{"pageId", id}})) << harness->errors().toStdString();
    EXPECT_EQ(harness->property("loadingError", "text").toString(),
              "Network issue while loading spaces. Please check your connection and retry.");
    shoot("gate-error");
    harness->click("retryButton");
    EXPECT_EQ(spaces->loadCount, 1);
}

TEST_F(StartScreensViewTest, FormViews) {
    ASSERT_TRUE(harness->loadInline(R"(
        Column {
            width: 400
            spacing: 12
            property int presses: 0
            AuthButton { objectName: "loadingButton"; width: 360; text: "Войти"; isLoading: true; onClicked: parent.presses++ }
            AuthButton { objectName: "plainButton"; width: 360; text: "Войти"; iconName: "login"; onClicked: parent.presses++ }
            PasswordField { objectName: "password"; width: 360; label: "Пароль"; enabled: false; text: "secret" }
            ErrorMessageBanner { width: 360; message: "Неверный пароль. Проверьте раскладку клавиатуры и попробуйте ещё раз, пожалуйста." }
            AppBarTitleWithSubtitle { objectName: "title"; width: 300; title: "Канал"; subtitle: "   " }
        })"))
        << harness->errors().toStdString();
    harness->click("loadingButton");
    EXPECT_EQ(harness->root()->property("presses").toInt(), 0) << "a loading button ignores presses";
    harness->click("plainButton");
    EXPECT_EQ(harness->root()->property("presses").toInt(), 1);

    // The eye works on a disabled field.
    EXPECT_TRUE(harness->property("password", "hidden").toBool());
    harness->click("passwordEye");
    EXPECT_FALSE(harness->property("password", "hidden").toBool());
    EXPECT_FALSE(harness->isShown("appBarSubtitle")) << "a blank subtitle is not shown";
    shoot("form-views");
}

// A page that goes back a step by itself (the recovery flow) is not also popped by the same press.
TEST_F(StartScreensViewTest, AppBarBackStepsWithinThePageBeforeItPops) {
    Navigator &navigator = getIt<Navigator>();
    navigator.replaceAll("/welcome");
    navigator.push("AppInitializer");
    ASSERT_TRUE(harness->loadInline(R"(
        Item {
            width: 400; height: 100
            property string step: "code"
            AppBar {
                width: 400
                title: "Новый пароль"
                popOnBack: parent.step === "email"
                onBackClicked: if (parent.step !== "email") parent.step = "email"
            }
        })"))
        << harness->errors().toStdString();
    harness->click("appBarBack");
    EXPECT_EQ(harness->root()->property("step").toString(), "email");
    EXPECT_EQ(navigator.depth(), 2);
    harness->click("appBarBack");
    EXPECT_EQ(navigator.depth(), 1);
}

} // namespace

// The root view names its pages before any service is registered (the first frame comes first), so
// every page a view opens by name must be known by then; an unknown name leaves a dead button.
TEST(RootViewPages, EveryPageAViewOpensIsRegisteredBeforeTheServices) {
    ServiceLocator::instance().reset();
    RootView::prepare();
    const Navigator &navigator = getIt<Navigator>();
    // Screens of features that are not in the program yet.
    const QStringList comingLater{"EditSpaceScreen", "SpaceMembersScreen"};

    const QRegularExpression opened(QStringLiteral(R"re(Navigator\.(?:push|replaceAll|replaceCurrent|replaceShown)\((?:[^,"()]+,\s*)?"([^"]+)")re"));
    QStringList named;
    QDirIterator files(QStringLiteral(":/Vintorra"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = opened.globalMatch(text); match.hasNext();) named.append(match.next().captured(1));
    }
    // And the pages C++ opens by name.
    named << "/welcome" << "/main" << "AppInitializer" << "ConnectionFailureScreen" << "RegistrationFlowScreen"
          << "EditProfileScreen" << "SecurityScreen" << "AppearanceSettingsScreen" << "DebugLogsScreen";
    ASSERT_TRUE(named.contains("LoginScreen"));  // the scan found the welcome screen's buttons

    for (const QString &page : std::as_const(named)) {
        if (comingLater.contains(page)) continue;
        EXPECT_TRUE(navigator.hasPage(page)) << page.toStdString();
    }
    ServiceLocator::instance().reset();
}

// Controls take the window's single family; a preferred face that is not installed must not become
// it, or the fields render in whatever the system substitutes.
TEST(RootViewPages, TheApplicationFontIsAnInstalledFace) {
    RootView::prepare();
    const QString family = QGuiApplication::font().family();
    EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    EXPECT_TRUE(AppTheme::fontFamilies().contains(family)) << family.toStdString();
    ServiceLocator::instance().reset();
}

// The main window never shows as an empty frame: it is still hidden when the program gets it, and is
// shown with the welcome page already in it, so its first frame is that page.
TEST_F(StartScreensViewTest, TheMainWindowStaysHiddenUntilItsFirstPageIsInPlace) {
    session->sessionState = SessionState::Checking;
    RootView root;
    bool visibleWhenCreated = true;
    ASSERT_TRUE(root.show([&](QQuickWindow *window) { visibleWhenCreated = window->isVisible(); }));
    EXPECT_FALSE(visibleWhenCreated);

    QQuickWindow *window = root.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto *stack = window->findChild<QQuickItem *>(QStringLiteral("rootStack"));
    ASSERT_NE(stack, nullptr);
    auto *page = stack->property("currentItem").value<QQuickItem *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QString::fromLatin1(page->metaObject()->className()).startsWith("WelcomeScreen"));

    bool drawn = false;
    QObject::connect(&root, &RootView::firstFrameSwapped, &root, [&] { drawn = true; });
    EXPECT_TRUE(spinUntil([&] { return drawn; }));
}

// A page that gives way to another (a form to its one-time reveal) replaces only itself: the pages
// under it stay, so leaving the new page goes back to the one the user came from, and the window's
// stack never holds fewer pages than the navigator counts.
TEST_F(StartScreensViewTest, APageReplacingItselfKeepsThePagesUnderIt) {
    QQuickItem *stack = harness->loadInline("AppPageStack { width: 400; height: 700 }", QSize(400, 700));
    ASSERT_NE(stack, nullptr) << harness->errors().toStdString();
    Navigator &navigator = getIt<Navigator>();
    const auto shownPage = [stack] {
        auto *page = stack->property("currentItem").value<QQuickItem *>();
        return page ? QString::fromLatin1(page->metaObject()->className()) : QString();
    };
    session->sessionState = SessionState::Checking;
    navigator.replaceAll(QStringLiteral("/welcome"));
    navigator.push(QStringLiteral("ConnectionFailureScreen"));
    const int form = navigator.push(QStringLiteral("/welcome"));
    ASSERT_NE(navigator.replaceCurrent(form, QStringLiteral("ConnectionFailureScreen")), 0);
    pumpEvents();
    EXPECT_EQ(stack->property("depth").toInt(), 3) << "the page under the replaced one stays";
    EXPECT_TRUE(shownPage().startsWith(QStringLiteral("ConnectionFailureScreen"))) << shownPage().toStdString();

    ASSERT_TRUE(navigator.pop());
    pumpEvents();
    EXPECT_EQ(stack->property("depth").toInt(), 2) << "leaving it goes back to the page the user came from";
    EXPECT_TRUE(shownPage().startsWith(QStringLiteral("ConnectionFailureScreen"))) << shownPage().toStdString();
}

// A page that closes itself (a call page after hang-up) takes only itself and what lies above it;
// a second close of the same page, or one that comes after the page went by other means, closes
// nothing, so the page the user came from is never taken with it.
TEST_F(StartScreensViewTest, APageClosesItselfOnceAndNeverAPageBeneathIt) {
    QQuickItem *stack = harness->loadInline("AppPageStack { width: 400; height: 700 }", QSize(400, 700));
    ASSERT_NE(stack, nullptr) << harness->errors().toStdString();
    Navigator &navigator = getIt<Navigator>();
    session->sessionState = SessionState::Checking;
    const int bottom = navigator.replaceAll(QStringLiteral("/welcome"));
    navigator.push(QStringLiteral("ConnectionFailureScreen"));
    const int page = navigator.push(QStringLiteral("/welcome"));
    navigator.push(QStringLiteral("ConnectionFailureScreen"));
    pumpEvents();

    ASSERT_TRUE(navigator.close(page));
    pumpEvents();
    EXPECT_EQ(navigator.pageNames(), (QStringList{"/welcome", "ConnectionFailureScreen"})) << "the page and the one above it go";
    EXPECT_EQ(stack->property("depth").toInt(), 2);

    EXPECT_FALSE(navigator.close(page)) << "closed already";
    EXPECT_FALSE(navigator.close(0));
    EXPECT_FALSE(navigator.close(bottom)) << "the bottom page stays";
    pumpEvents();
    EXPECT_EQ(stack->property("depth").toInt(), 2);
    EXPECT_EQ(navigator.depth(), 2);

    // Closed by the user first (back), then late by its own closer: the page beneath stays.
    const int late = navigator.push(QStringLiteral("/welcome"));
    ASSERT_TRUE(navigator.pop());
    EXPECT_FALSE(navigator.close(late));
    pumpEvents();
    EXPECT_EQ(navigator.pageNames(), (QStringList{"/welcome", "ConnectionFailureScreen"}));
    EXPECT_EQ(stack->property("depth").toInt(), 2);
}
