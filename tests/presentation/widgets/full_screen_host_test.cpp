/*
 * Tests the layer that shows a QML screen over the whole window, driven through its C++ service
 * and watched through a small page beneath it. A test calls the service, lets the event loop
 * settle, and then compares the service's own state with what the page's QML properties report
 * about the layer. The page counts the Escapes and clicks that reach it, so a count that stays put
 * shows that the layer kept the input. The service locator is reset before and after a test, which
 * keeps a shown screen from leaking into the next one.
 */
#include "presentation/services/full_screen_host.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The window's full-screen layer over a page that has an Escape shortcut of its own, showing a
// small screen that closes itself on Escape.
class FullScreenHostTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<QmlHarness> harness;
    QQuickItem *page = nullptr;
    FullScreenHost *host = nullptr;
    QUrl screenUrl;

    void SetUp() override {
        ServiceLocator::instance().reset();
        // The two declared properties receive the values passed to show, and the focus flag lets
        // the screen take keys without being clicked first.
        screenUrl = writeScreen("Screen.qml", "Rectangle {\n"
                                              "    property string title\n"
                                              "    property int number\n"
                                              "    objectName: \"shownScreen\"\n"
                                              "    color: \"black\"\n"
                                              "    focus: true\n"
                                              "    Keys.onEscapePressed: FullScreen.close()\n"
                                              "}\n");
        harness = std::make_unique<QmlHarness>();
        // A borrowed pointer: the locator hands out a reference, and nothing in the fixture
        // deletes the host.
        host = &getIt<FullScreenHost>();
        // An id such as layer cannot be read from C++, so the page republishes its item and open
        // state as properties. The fade lasts 0 so that closing needs no wait for an animation.
        page = harness->loadInline("Item {\n"
                                   "    property int escapes: 0\n"
                                   "    property int clicks: 0\n"
                                   "    readonly property Item screen: layer.screenItem\n"
                                   "    readonly property bool layerOpen: layer.opened\n"
                                   "    Item { objectName: \"pageFocus\"; focus: true; Keys.onEscapePressed: parent.escapes++ }\n"
                                   "    MouseArea { objectName: \"pageArea\"; anchors.fill: parent; onClicked: parent.clicks++ }\n"
                                   "    FullScreenDialogHost { id: layer; fadeDuration: 0 }\n"
                                   "}\n");
        ASSERT_TRUE(page) << harness->errors().toStdString();
    }
    void TearDown() override {
        // The QML goes before the services it uses, so that nothing in the page still runs against
        // a locator that has been reset.
        harness.reset();
        ServiceLocator::instance().reset();
    }
    QUrl writeScreen(const QString &name, const QByteArray &body) {
        // The QFile closes when it goes out of scope, which flushes the text to disk before the
        // caller can hand the address to the host.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Vintorra\n" + body);
        return QUrl::fromLocalFile(file.fileName());
    }
    // Work done in one pass can post further events, such as a focus change after a load, so the
    // event loop and the harness take turns for three rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }
    // Gives null while the layer holds no item, which the tests use as the sign that a screen is
    // gone.
    QQuickItem *screen() const { return page->property("screen").value<QQuickItem *>(); }
};

} // namespace

TEST_F(FullScreenHostTest, ShowsTheScreenWithItsPropertiesOverThePageAndTheScreenClosesItselfOnEscape) {
    QSignalSpy closed(host, &FullScreenHost::closed);
    // The page takes Escape while nothing covers it.
    harness->key(Qt::Key_Escape);
    ASSERT_EQ(page->property("escapes").toInt(), 1);
    // These names match the properties declared in Screen.qml, a string and an int.
    host->show(screenUrl, {{"title", "Кот"}, {"number", 7}});
    settle();

    ASSERT_TRUE(screen());
    EXPECT_TRUE(page->property("layerOpen").toBool());
    EXPECT_TRUE(host->shown());
    EXPECT_EQ(screen()->property("title").toString(), "Кот");
    EXPECT_EQ(screen()->property("number").toInt(), 7);
    EXPECT_TRUE(screen()->hasActiveFocus());
    // The screen's QML sets no width or height, so these numbers come from the layer stretching
    // it.
    EXPECT_EQ(screen()->width(), 800);
    EXPECT_EQ(screen()->height(), 600);

    // A click on the screen does not reach the page beneath.
    harness->click(screen());
    EXPECT_EQ(page->property("clicks").toInt(), 0);

    // Escape is the screen's, not the page's.
    harness->key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(page->property("escapes").toInt(), 1);
    EXPECT_FALSE(page->property("layerOpen").toBool());
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(host->shown());
    EXPECT_EQ(closed.count(), 1);

    // With nothing shown the page has its keys and clicks back.
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(page->property("escapes").toInt(), 2);
    harness->click(harness->find("pageArea"));
    EXPECT_EQ(page->property("clicks").toInt(), 1);
    // Closing with nothing shown must stay silent, so the count is still the 1 from the Escape
    // above.
    host->close();
    settle();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(FullScreenHostTest, ASecondScreenReplacesTheFirstAndAnEmptyAddressShowsNothing) {
    host->show(QUrl());
    settle();
    EXPECT_FALSE(host->shown());
    EXPECT_FALSE(page->property("layerOpen").toBool());

    const QUrl other = writeScreen("Other.qml", "Item { objectName: \"otherScreen\"; focus: true }\n");
    QSignalSpy closed(host, &FullScreenHost::closed);
    host->show(screenUrl, {{"title", "первый"}});
    settle();
    // Shown without a close in between: replacing a screen must not count as closing it, hence the
    // 0 below.
    host->show(other);
    settle();
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->objectName(), "otherScreen");
    EXPECT_TRUE(screen()->hasActiveFocus());
    EXPECT_EQ(host->screen(), other);
    EXPECT_EQ(closed.count(), 0);

    host->close();
    settle();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(FullScreenHostTest, ASignOutClosesTheShownScreen) {
    QSignalSpy closed(host, &FullScreenHost::closed);
    runTask(host->resetForSignOut());  // nothing shown: nothing to do
    EXPECT_EQ(closed.count(), 0);

    host->show(screenUrl, {{"title", "Кот"}});
    settle();
    ASSERT_TRUE(screen());
    // No settle follows the task before the first checks: the host has to report the screen gone
    // and emit closed by itself, before the QML layer has caught up. The layer's item is checked
    // after the settle.
    runTask(host->resetForSignOut());
    EXPECT_FALSE(host->shown()) << "gone for the next session at once";
    EXPECT_EQ(closed.count(), 1);
    settle();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(page->property("layerOpen").toBool());
    EXPECT_EQ(closed.count(), 1) << "the window's own word that it faded out changes nothing more";
    // The page beneath has its keys back.
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(page->property("escapes").toInt(), 1);

    // The next session shows screens as before.
    host->show(screenUrl, {{"title", "Пёс"}});
    settle();
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->property("title").toString(), "Пёс");
}
