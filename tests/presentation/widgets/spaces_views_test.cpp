/*
 * Draws the space selector, the create page, the space avatar and the main screen from their real
 * QML, and checks what is shown. The views find their providers through the service locator, so
 * the fixture fills it before the harness loads anything and empties it after the harness is gone.
 * Each test scripts the replies of the wire, loads a view, and then acts on it through its
 * controller, its properties or the keyboard. Between an action and its check the events are
 * pumped, so that replies arrive, or the harness is settled, so that bindings and layout follow;
 * often both are needed.
 */
#include "presentation/providers/spaces_fixture.h"

#include "core/di/service_locator.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "presentation/navigation/spaces_provider_list_source.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/widgets/spaces/create_space_controller.h"
#include "presentation/widgets/spaces/space_selector_view_model.h"

#include "qml_harness.h"
#include "support/fake_auth_port.h"
#include "support/fake_start_sources.h"
#include "support/image_bytes.h"

#include <QDir>
#include <QQuickItem>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The space views over real holders with scripted replies, in the offscreen harness. With
// VINTORRA_SCREENSHOTS set to a folder, each test also saves what it drew there.
class SpacesViewsTest : public SpacesProviderFixture {
protected:
    SpaceActivityRepositoryImpl activityRepo{client, ApiConfig{}, logger};
    LoadSpaceActivityUseCase loadActivity{activityRepo};
    // Shared, because the locator keeps a reference of its own.
    std::shared_ptr<CrossSpaceActivityProvider> activity;
    // Held by pointer so that it can be made after the locator is filled and destroyed before it
    // is emptied.
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        SpacesProviderFixture::SetUp();
        activity = std::make_shared<CrossSpaceActivityProvider>(bus, loadActivity, connection, clock);
        auto &locator = ServiceLocator::instance();
        // The locator is a process-wide singleton, so whatever was registered before is dropped
        // first.
        locator.reset();
        // The fixture owns the clock and the provider. The empty deleters keep the locator's
        // shared pointers from destroying them a second time.
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<SpacesProvider>(std::shared_ptr<SpacesProvider>(provider.get(), [](SpacesProvider *) {}));
        locator.registerSingleton<CrossSpaceActivityProvider>(activity);
        harness = std::make_unique<QmlHarness>();
    }

    void TearDown() override {
        // The views go first, as they may still use what the locator holds. Emptying the locator
        // afterwards keeps the next test from reaching this fixture's clock and provider.
        harness.reset();
        ServiceLocator::instance().reset();
    }

    // The selector placed in a page-coloured window, as the conversation list holds it.
    QQuickItem *showSelector(QSize size) {
        QQuickItem *root = harness->loadInline(
            "Rectangle { color: Theme.components.pageBackground\n"
            "  property alias selector: selector\n"
            "  SpaceSelector { id: selector; objectName: \"selector\"; x: 10; y: 10; width: parent.width - 20 } }",
            size);
        // An ASSERT cannot be used in a function that returns a value, so the failure is only
        // noted here and each caller checks the returned item.
        EXPECT_TRUE(root) << harness->errors().toStdString();
        return harness->find("selector");
    }

    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        harness->settle();
        harness->saveScreenshot(folder + "/" + name + ".png");
    }
};

} // namespace

TEST_F(SpacesViewsTest, SelectorShowsTheCurrentSpaceAndItsMenu) {
    QJsonObject list = spaceList({"s1", "s2", "s3"});
    // The JSON array and objects are values: the second space is copied out, changed, and has to
    // be written back at both levels, or the reply would keep the old name.
    QJsonArray spaces = list.value("spaces").toArray();
    QJsonObject second = spaces[1].toObject();
    second.insert("name", "Дизайн");
    second.insert("description", "Макеты, ревью и обсуждения");
    spaces[1] = second;
    list.insert("spaces", spaces);
    client.replyWith("space.list", list);
    load();
    client.replyWith("space.activity_summary", jsonObject(R"({"spaces": [
        {"space_id": "s2", "unread_count": 2, "attention_count": 1, "active_voice_channels": 1, "active_voice_participants": 3},
        {"space_id": "s3", "unread_count": 140, "mention_count": 4}]})"));
    // Both the spaces and their activity are loaded before the selector is drawn, so its first
    // state already has them.
    runTask(activity->loadActivity());

    QQuickItem *selector = showSelector({320, 440});
    ASSERT_TRUE(selector);
    // The selector makes its own view model, so the test takes it from the item instead of
    // building one.
    auto *vm = qvariant_cast<SpaceSelectorViewModel *>(selector->property("viewModel"));
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->currentName(), "Space s1");
    // Only s3 has mentions. The 140 unread messages do not count towards the header's label.
    EXPECT_EQ(vm->otherMentionsText(), "4");
    // The selector opens like a button: Tab stops on it and shows it.
    QQuickItem *header = harness->find("selectorHeader");
    ASSERT_TRUE(header);
    EXPECT_TRUE(harness->tabbableButtons().contains(header));
    EXPECT_TRUE(harness->showsKeyboardFocus(header));
    screenshot("space_selector_closed");

    auto *menu = qvariant_cast<QObject *>(selector->property("menu"));
    ASSERT_TRUE(menu);
    // The popup is opened by its own method and not by pressing the header, so the view model's
    // flag is set alongside it.
    QMetaObject::invokeMethod(menu, "open");
    vm->setMenuOpen(true);
    pumpEvents();
    EXPECT_TRUE(menu->property("visible").toBool());
    // The settings, tag and integration pages exist; a mute state not yet, so muting stays hidden.
    for (const char *entry : {"spaceMenuSettings", "spaceMenuTags", "spaceMenuIntegrations"}) {
        ASSERT_TRUE(harness->find(entry)) << entry;
        EXPECT_TRUE(harness->isShown(entry)) << entry;
    }
    for (const char *entry : {"spaceMenuMute"}) {
        // Finding the entry first matters: a renamed or removed entry would otherwise pass as
        // merely hidden.
        ASSERT_TRUE(harness->find(entry)) << entry;
        EXPECT_FALSE(harness->isShown(entry)) << entry;
    }
    screenshot("space_selector_menu");
    EXPECT_EQ(vm->model()->rowCount(), 3);
}

TEST_F(SpacesViewsTest, SelectorWithoutSpacesOffersToCreateOne) {
    // No list has been loaded here, so the provider has no spaces and the selector shows the offer
    // instead of its header.
    QQuickItem *selector = showSelector({280, 64});
    ASSERT_TRUE(selector);
    EXPECT_TRUE(harness->isShown("createFirstSpace"));
    EXPECT_FALSE(harness->isShown("selectorHeader"));
    screenshot("space_selector_empty");
}

TEST_F(SpacesViewsTest, CreatePageShowsFieldMessagesAfterTheFirstPress) {
    QQuickItem *page = harness->load("presentation/screens/CreateSpaceScreen.qml", {}, {520, 800});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    ASSERT_TRUE(page);
    auto *controller = qvariant_cast<CreateSpaceController *>(page->property("controller"));
    ASSERT_TRUE(controller);
    screenshot("create_space_empty");

    auto *name = harness->find("nameField");
    ASSERT_TRUE(name);
    // An untouched page does not complain about the empty name yet.
    EXPECT_EQ(name->property("errorText").toString(), "");
    // The first press turns the messages on. The name is missing, so nothing is sent, as the count
    // of requests below shows.
    controller->submit("", "");
    harness->settle();
    EXPECT_EQ(name->property("errorText").toString(), "Название пространства обязательно");
    EXPECT_EQ(client.count("space.create"), 0);
    // One character over the limit of 100. There is no second press: once the messages are on,
    // they follow the typing, and the valid name below clears the message the same way.
    name->setProperty("text", QString(101, QChar('x')));
    harness->settle();
    EXPECT_EQ(name->property("errorText").toString(), "Название пространства должно быть не более 100 символов");
    name->setProperty("text", "Команда");
    harness->settle();
    EXPECT_EQ(name->property("errorText").toString(), "");
    screenshot("create_space_typed");

    // This time the name is valid and the request goes out. The server's text is kept as the
    // controller's error and shown in the banner.
    client.replyError("space.create", "quota exceeded");
    controller->submit("Команда", "");
    pumpEvents();
    EXPECT_EQ(controller->error(), "quota exceeded");
    EXPECT_TRUE(harness->isShown("errorBanner"));
    screenshot("create_space_error");
}

// A space's picture comes through the picture cache: an http(s) address becomes the cache's source,
// anything else (a local file above all) is not drawn and the initial stays.
TEST_F(SpacesViewsTest, SpacePicturesLoadOnlyThroughThePictureCache) {
    // The avatar is drawn alone, with no picture address at first, so the initial is what it
    // starts with.
    QQuickItem *root = harness->loadInline("SpaceAvatar { spaceId: \"s1\"; name: \"Команда\"; size: 48 }", {100, 100});
    ASSERT_TRUE(root) << harness->errors().toStdString();
    QQuickItem *picture = harness->find("spaceAvatarPicture");
    ASSERT_TRUE(picture);
    const struct {
        const char *address;
        bool cached;
    } cases[] = {{"https://cdn.example/s1.png", true}, {"http://cdn.example/s1.png", true},
                 {"file:///etc/hostname", false}, {"qrc:/Vintorra/assets/logo.svg", false}, {"", false}};
    for (const auto &c : cases) {
        // The same item gets one address after another, so a refused address also has to clear the
        // source left by the one before it.
        root->setProperty("avatarUrl", QString::fromLatin1(c.address));
        harness->settle();
        const QString source = picture->property("source").toUrl().toString();
        // Only the scheme is compared: it shows that the picture goes through an image provider,
        // whatever the rest of the source looks like.
        if (c.cached) EXPECT_TRUE(source.startsWith("image://")) << c.address << " -> " << source.toStdString();
        else EXPECT_EQ(source, "") << c.address;
    }
    EXPECT_FALSE(root->property("showsPicture").toBool());
}

// A picked picture is framed in the crop widget (pan, zoom) before it becomes the space's picture;
// confirming there hands the framed PNG to the page, cancelling keeps the earlier picture.
TEST_F(SpacesViewsTest, CreatePageFramesThePickedPictureInTheCropWidget) {
    QQuickItem *page = harness->load("presentation/screens/CreateSpaceScreen.qml", {}, {520, 900});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    auto *controller = qvariant_cast<CreateSpaceController *>(page->property("controller"));
    ASSERT_TRUE(controller);
    // The crop widget appears only once a picture has been picked.
    EXPECT_FALSE(harness->isShown("cropView"));

    // A picture twice as wide as high, so it cannot serve as a square avatar without being framed.
    controller->setPickedImage(filledImage({600, 300}, Qt::darkCyan));
    pumpEvents();
    harness->settle();
    ASSERT_TRUE(harness->isShown("cropView"));
    EXPECT_FALSE(harness->isShown("avatarPreview"));
    screenshot("create_space_cropping");

    // The widget is reached through the "item" of its holder in the page, so it can be asked for
    // only while cropping is under way.
    auto *crop = harness->find("cropArea")->property("item").value<QQuickItem *>();
    ASSERT_TRUE(crop);
    // Another size and colour than the picked picture, so the comparison below cannot pass with
    // the unframed bytes.
    const QByteArray framed = filledImage({512, 512}, Qt::red);
    // The widget's signal is raised directly. This checks what the page does with the result, not
    // how the widget cuts the picture.
    QMetaObject::invokeMethod(crop, "cropped", Q_ARG(QVariant, QVariant(framed)));
    harness->settle();
    EXPECT_EQ(controller->avatarBytes(), framed);
    EXPECT_FALSE(harness->isShown("cropView"));
    EXPECT_TRUE(harness->isShown("avatarPreview"));

    // A second pick opens the widget again although the page already has a picture.
    controller->setPickedImage(filledImage({100, 100}, Qt::blue));
    harness->settle();
    // Looked up again, because the earlier pointer may belong to a widget that went away when the
    // first crop was confirmed.
    crop = harness->find("cropArea")->property("item").value<QQuickItem *>();
    ASSERT_TRUE(crop);
    QMetaObject::invokeMethod(crop, "cancelled");
    harness->settle();
    // The picture kept is the one framed first, not the blue one that was cancelled.
    EXPECT_EQ(controller->avatarBytes(), framed);
    EXPECT_FALSE(controller->cropping());
}

// Tab in the description moves the focus on (and Shift+Tab back) instead of typing a tab character.
TEST_F(SpacesViewsTest, TabLeavesTheDescriptionInsteadOfTypingIntoIt) {
    QQuickItem *page = harness->load("presentation/screens/CreateSpaceScreen.qml", {}, {520, 800});
    ASSERT_TRUE(page) << harness->errors().toStdString();
    QQuickItem *description = harness->find("descriptionField");
    ASSERT_TRUE(description);
    // Each pass puts the focus back in the description first, so both directions start from the
    // same place.
    for (const auto modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        description->forceActiveFocus();
        harness->settle();
        ASSERT_TRUE(description->hasActiveFocus());
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so sending Key_Tab with the
        // modifier would not test the real case.
        harness->key(modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        harness->settle();
        EXPECT_FALSE(description->hasActiveFocus());
        EXPECT_EQ(description->property("text").toString(), "");
    }
}

namespace {
// The QML warnings logged while it lives, besides passing them on.
class QmlWarnings {
public:
    QmlWarnings() {
        // A Qt message handler is a plain function pointer and cannot capture the object, so the
        // list is reached through a static. For that reason only one instance may live at a time.
        s_lines = &m_lines;
        // Messages of every type are collected, not just warnings; about() narrows them down
        // afterwards.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (s_lines) s_lines->append(text);
            if (s_previous) s_previous(type, context, text);
        });
        // The lambda cannot read m_previous, so the static copy is what lets it pass messages on.
        s_previous = m_previous;
    }
    ~QmlWarnings() {
        // The earlier handler is put back before the statics are cleared, so later messages no
        // longer come through here.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
        s_previous = nullptr;
    }
    // Matches the file name within the message text, so a message that does not mention the file
    // is not found.
    QStringList about(const QString &file) const { return m_lines.filter(file); }

private:
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
} // namespace

// The main screen's first-space page follows the session (a verification) and hands over to the frame
// once the first space exists, without a script error on the way.
TEST_F(SpacesViewsTest, TheFirstSpaceHandsOverToTheFrameWithoutAScriptError) {
    auto session = std::make_shared<FakeSessionStateSource>();
    // Signed in but not verified yet: the state from which the page has to follow the session
    // later on.
    session->sessionState = SessionState::Authenticated;
    session->verified = false;
    auto &locator = ServiceLocator::instance();
    // These registrations add to the fixture's and have to be in place before the main screen is
    // loaded.
    locator.registerSingleton<SessionStateSource>(session);
    locator.registerSingleton<SpaceListSource>(std::make_shared<SpacesProviderListSource>(*provider));
    auto auth = std::make_shared<FakeAuthPort>();
    User user;
    user.userId = "u1";
    user.username = "ann";
    user.emailVerified = true;
    auth->setSession("authenticated", user);
    locator.registerSingleton<AuthPort>(auth);
    // An empty list that has been loaded, so the screen knows there are no spaces and opens on the
    // first-space page.
    client.replyWith("space.list", spaceList({}));
    load();
    // Installed before the screen is loaded, so that messages from its creation are caught as
    // well.
    QmlWarnings warnings;
    ASSERT_TRUE(harness->load("presentation/screens/MainScreen.qml")) << harness->errors().toStdString();
    QQuickItem *firstSpace = harness->find("createFirstSpace");
    // The page sits in a loader: "active" tells whether it is in use and "item" is the page
    // itself.
    ASSERT_TRUE(firstSpace && firstSpace->property("active").toBool());
    auto *page = firstSpace->property("item").value<QQuickItem *>();
    ASSERT_TRUE(page);
    auto *controller = qvariant_cast<CreateSpaceController *>(page->property("controller"));
    ASSERT_TRUE(controller);

    // The e-mail verified meanwhile (the strip's page, or another device).
    session->verified = true;
    // Setting the field alone tells nobody; the views learn of it through this call.
    session->notify();
    harness->settle();
    EXPECT_EQ(warnings.about("MainScreen.qml"), QStringList());

    client.replyWith("space.create", spaceJson("s1", "Команда"));
    // The created space reaches the provider, the list stops being empty, and the screen swaps the
    // page for the frame.
    controller->submit("Команда", "");
    pumpEvents();
    harness->settle();
    // Only the loader is asked from here on. The page and its controller may be gone after the
    // hand-over, so their pointers are not used again.
    EXPECT_FALSE(firstSpace->property("active").toBool()) << "still on the first-space page";
    EXPECT_TRUE(harness->isShown("desktopLayout"));
    // The list covers the whole life of the screen, so a binding that failed while the page was
    // being taken down would show here.
    EXPECT_EQ(warnings.about("MainScreen.qml"), QStringList());
}
