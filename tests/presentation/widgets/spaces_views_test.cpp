#include "presentation/providers/spaces_fixture.h"

#include "core/di/service_locator.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/screens/root_view.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/spaces/create_space_controller.h"
#include "presentation/widgets/spaces/space_selector_view_model.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryFile>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Loads the space views in an offscreen window over real holders with scripted replies. With
// VINTORRA_SCREENSHOTS set to a folder, each test also saves what it drew there.
class SpacesViewsTest : public SpacesProviderFixture {
protected:
    SpaceActivityRepositoryImpl activityRepo{client, ApiConfig{}, logger};
    LoadSpaceActivityUseCase loadActivity{activityRepo};
    std::shared_ptr<CrossSpaceActivityProvider> activity;
    std::unique_ptr<QTemporaryFile> wrapper;
    std::unique_ptr<QQuickView> view;

    void SetUp() override {
        SpacesProviderFixture::SetUp();
        activity = std::make_shared<CrossSpaceActivityProvider>(bus, loadActivity, client, clock);
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<SpacesProvider>(std::shared_ptr<SpacesProvider>(provider.get(), [](SpacesProvider *) {}));
        locator.registerSingleton<CrossSpaceActivityProvider>(activity);
        locator.registerSingleton<SnackBarService>(std::make_shared<SnackBarService>(clock));
        RootView::prepare();
    }

    void TearDown() override {
        view.reset();
        ServiceLocator::instance().reset();
    }

    // Shows `component` (a view of the module) inside a page-coloured window of `size`, placed at
    // `placement` (a QML fragment of its properties); answers the component.
    QQuickItem *show(const QString &component, QSize size, const QString &placement = "anchors.fill: parent") {
        wrapper = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/spaces_view_XXXXXX.qml");
        wrapper->open();
        wrapper->write(QStringLiteral("import QtQuick\nimport Vintorra\n"
                                      "Rectangle { color: Theme.components.pageBackground\n"
                                      "  property alias shown: shown\n"
                                      "  %1 { id: shown; %2 } }\n")
                           .arg(component, placement)
                           .toUtf8());
        wrapper->flush();
        view = std::make_unique<QQuickView>();
        RootView::configureEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl::fromLocalFile(wrapper->fileName()));
        EXPECT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        view->resize(size);
        view->show();
        pumpEvents();
        return view->rootObject() ? qvariant_cast<QQuickItem *>(view->rootObject()->property("shown")) : nullptr;
    }

    void screenshot(const QString &name) {
        const QString folder = qEnvironmentVariable("VINTORRA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        pumpEvents();
        view->grabWindow().save(folder + "/" + name + ".png");
    }

    template <typename T>
    T *find(const char *objectName) {
        return view->rootObject()->findChild<T *>(QString::fromLatin1(objectName));
    }
};

} // namespace

TEST_F(SpacesViewsTest, SelectorShowsTheCurrentSpaceAndItsMenu) {
    QJsonObject list = spaceList({"s1", "s2", "s3"});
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
    runTask(activity->loadActivity());

    QQuickItem *selector = show("SpaceSelector", {340, 440}, "x: 10; y: 10; width: 300");
    ASSERT_TRUE(selector);
    auto *vm = qvariant_cast<SpaceSelectorViewModel *>(selector->property("viewModel"));
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->currentName(), "Space s1");
    EXPECT_EQ(vm->otherMentionsText(), "4");
    screenshot("space_selector_closed");

    auto *menu = qvariant_cast<QObject *>(selector->property("menu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "open");
    vm->setMenuOpen(true);
    pumpEvents();
    EXPECT_TRUE(menu->property("visible").toBool());
    screenshot("space_selector_menu");
    EXPECT_EQ(vm->model()->rowCount(), 3);
}

TEST_F(SpacesViewsTest, SelectorWithoutSpacesOffersToCreateOne) {
    QQuickItem *selector = show("SpaceSelector", {280, 64}, "x: 10; y: 10; width: 260");
    ASSERT_TRUE(selector);
    auto *create = find<QQuickItem>("createFirstSpace");
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->isVisible());
    EXPECT_FALSE(find<QQuickItem>("selectorHeader")->isVisible());
    screenshot("space_selector_empty");
}

TEST_F(SpacesViewsTest, CreatePageShowsFieldMessagesAfterTheFirstPress) {
    QQuickItem *page = show("CreateSpaceScreen", {520, 800});
    ASSERT_TRUE(page);
    page->setProperty("emailVerificationNeeded", true);
    auto *controller = qvariant_cast<CreateSpaceController *>(page->property("controller"));
    ASSERT_TRUE(controller);
    screenshot("create_space_empty");

    auto *name = find<QQuickItem>("nameField");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("errorText").toString(), "");
    controller->submit("", "");
    pumpEvents();
    EXPECT_EQ(name->property("errorText").toString(), "Название пространства обязательно");
    EXPECT_EQ(client.count("space.create"), 0);
    name->setProperty("text", QString(101, QChar('x')));
    pumpEvents();
    EXPECT_EQ(name->property("errorText").toString(), "Название пространства должно быть не более 100 символов");
    name->setProperty("text", "Команда");
    pumpEvents();
    EXPECT_EQ(name->property("errorText").toString(), "");
    screenshot("create_space_typed");

    client.replyError("space.create", "quota exceeded");
    controller->submit("Команда", "");
    pumpEvents();
    EXPECT_EQ(controller->error(), "quota exceeded");
    EXPECT_TRUE(find<QQuickItem>("errorBanner")->isVisible());
    screenshot("create_space_error");
}
