// Every view of the module compiles: its imports resolve and every type it names exists. A missing
// import or a misspelt type shows only when the view is first opened, so nothing else would catch
// a view that no test happens to load.
#include "core/di/service_locator.h"
#include "support/qml_harness.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QRegularExpression>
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

namespace {

// The text of every view of the module, by its resource path.
QList<std::pair<QString, QString>> viewSources() {
    QList<std::pair<QString, QString>> out;
    QDirIterator files(QStringLiteral(":/Vintorra"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) out.append({file.fileName(), QString::fromUtf8(file.readAll())});
        else ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
    }
    return out;
}

} // namespace

// Under `pragma ComponentBehavior: Bound` a file's components belong to it, and Qt 6.4's Loader then
// refuses to create them ("Cannot instantiate bound component outside its creation context"): the
// loader stays empty and only a person opening that part would notice. Such a view loads other
// views by address (`source`), never a component of its own.
TEST(QmlModule, NoViewLoadsAComponentBoundToIt) {
    const QRegularExpression bound(QStringLiteral(R"(^\s*pragma\s+ComponentBehavior\s*:\s*Bound)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpression loadsComponent(QStringLiteral(R"(\bsourceComponent\s*:)"));
    const auto views = viewSources();
    for (const auto &[path, text] : views) {
        if (!bound.match(text).hasMatch()) continue;
        EXPECT_FALSE(loadsComponent.match(text).hasMatch()) << path.toStdString() << " binds its components and hands one to a Loader";
    }
    EXPECT_FALSE(views.isEmpty()) << "no view found under :/Vintorra";
}

// The Basic style's ToolButton draws a grey square at half opacity even at rest, which the theme
// does not colour: a faint square behind every icon of a light header. A view's tool button brings
// its own background (or the view uses IconButton).
TEST(QmlModule, EveryToolButtonDrawsItsOwnBackground) {
    const QRegularExpression toolButton(QStringLiteral(R"(\bToolButton\s*\{)"));
    const QRegularExpression background(QStringLiteral(R"(\bbackground\s*:)"));
    const auto views = viewSources();
    for (const auto &[path, text] : views) {
        for (auto it = toolButton.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The button's own block, up to its closing brace.
            qsizetype end = match.capturedEnd();
            for (int depth = 1; end < text.size() && depth > 0; ++end) depth += text[end] == u'{' ? 1 : text[end] == u'}' ? -1 : 0;
            const QString block = text.mid(match.capturedStart(), end - match.capturedStart());
            EXPECT_TRUE(background.match(block).hasMatch())
                << path.toStdString() << ":" << text.left(match.capturedStart()).count(u'\n') + 1
                << " uses a ToolButton with the style's grey square behind it";
        }
    }
    EXPECT_FALSE(views.isEmpty()) << "no view found under :/Vintorra";
}
