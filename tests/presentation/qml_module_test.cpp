// Every view of the module compiles: its imports resolve and every type it names exists. A missing
// import or a misspelt type shows only when the view is first opened, so nothing else would catch
// a view that no test happens to load.
#include "core/di/service_locator.h"
#include "support/qml_harness.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

TEST(QmlModule, EveryViewCompiles) {
    QmlHarness harness;
    int compiled = 0;
    QDirIterator files(QStringLiteral(":/Vintorra"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QQmlComponent component(&harness.engine(), QUrl(QStringLiteral("qrc") + path));
        EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
        ++compiled;
    }
    EXPECT_GT(compiled, 0) << "no view found under :/Vintorra";
    ServiceLocator::instance().reset();
}

// The pictures of avatars and spaces are picked with Qt Quick's own file dialog where the platform
// has none (as here); it needs the folder model, and without it the program crashes on open.
TEST(QmlModule, TheFilePickerOpens) {
    QmlHarness harness;
    ASSERT_TRUE(harness.loadInline(R"qml(import QtQuick.Dialogs
        Item {
            width: 800; height: 600
            property alias picker: picker
            FileDialog { id: picker; title: "Выберите изображение"; nameFilters: ["Изображения (*.png *.jpg)"] }
        })qml"))
        << harness.errors().toStdString();
    QObject *picker = harness.root()->property("picker").value<QObject *>();
    ASSERT_TRUE(picker);
    // Views are created before the harness places them in its window; the app's pages are not.
    picker->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(harness.window())));
    QMetaObject::invokeMethod(picker, "open");
    harness.settle();
    EXPECT_TRUE(picker->property("visible").toBool());
    QMetaObject::invokeMethod(picker, "close");
    harness.settle();
    ServiceLocator::instance().reset();
}
