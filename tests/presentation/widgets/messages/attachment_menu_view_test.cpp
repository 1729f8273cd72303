/*
 * Shows seeded messages in the timeline and checks which menu a right click on an attachment opens
 * and what its download entry does. The fixture adds a file, a GIF and a clip to the history, puts
 * fake file and reveal services into the service locator, and builds the harness after that. The
 * tests find items by object name or by walking the item tree, send a mouse click to the middle of
 * an item and read the timeline's menu state. A save runs from the menu entry through the fake
 * files to a copy on disk, and the snack bar tells when it is over.
 */
#include "presentation/providers/messages_fixture.h"
#include "borrowed.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/messages/messages_panel_model.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/fake_attachment_files.h"
#include "support/fake_file_reveal.h"

#include <QFile>
#include <QJsonArray>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <tuple>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// A message with a file in the real timeline: the file card's right click opens the message menu
// with the card's own download entry.
class AttachmentMenuView : public MessagesFixture {
protected:
    FakeAttachmentFiles files;
    FakeFileReveal reveal;
    SnackBarService snackBar{clock};
    QTemporaryDir home;
    // Read while the fixture is constructed, before SetUp() changes the variable, so TearDown()
    // can put the old value back for the tests that follow.
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        // A Downloads path derived from HOME now falls inside the temporary folder, so the saved
        // copy does not land among the user's own files.
        qputenv("HOME", home.path().toUtf8());
        QJsonObject withFile = messageJson("m1", 1, "u2", "c1", "the report");
        withFile.insert("attachments", QJsonArray{QJsonObject{{"file_id", "d1"}, {"file_name", "report.pdf"},
                                                              {"mime_type", "application/pdf"}, {"file_size", 4096}}});
        history.add(withFile);
        // A GIF and a clip, each in a message of its own.
        for (const auto &[id, kind, type] : {std::tuple{"m2", "gif", "image/gif"}, std::tuple{"m3", "clip", "video/mp4"}}) {
            // The index follows the id: "m2" gets 2 and "m3" gets 3, after the file message's 1.
            // The comparison through QLatin1String is by content; two plain char pointers would be
            // compared by address.
            QJsonObject withMeme = messageJson(id, id == QLatin1String("m2") ? 2 : 3, "u2", "c1", "look");
            // The picture's address is on the loopback host, so the test does not depend on an
            // outside network.
            withMeme.insert("attachments", QJsonArray{QJsonObject{{"type", "meme"}, {"item_id", QString("i-") + id},
                                                                  {"content_type", kind}, {"title", "Кот"},
                                                                  {"original_url", "http://127.0.0.1:9/cat"},
                                                                  {"width", 200}, {"height", 100}, {"mime_type", type}}});
            history.add(withMeme);
        }
        // A save copies a file from disk, so the path that the fake gives for "d1" has to lead to
        // one that exists.
        const QString cached = home.filePath("cached-d1");
        QFile f(cached);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4");
        f.close();
        files.paths.insert("d1", cached);
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<MessagesProvider>(borrowed(*provider));
        locator.registerSingleton<AttachmentFiles>(borrowed<AttachmentFiles>(files));
        locator.registerSingleton<FileRevealServiceInterface>(borrowed<FileRevealServiceInterface>(reveal));
        locator.registerSingleton<SnackBarService>(borrowed(snackBar));
        harness = std::make_unique<QmlHarness>();
        open();
    }
    QQuickItem *showTimeline() {
        QQuickItem *root = harness->loadInline(
            "Rectangle { color: Theme.components.pageBackground\n"
            "  MessagesPanelModel { id: panelModel }\n"
            "  MessageTimeline { objectName: \"timeline\"; anchors.fill: parent; panel: panelModel } }",
            QSize(900, 700));
        // If the QML did not load, the null root goes back to the caller, whose assertion prints
        // the harness errors.
        if (root) harness->settle();
        return root;
    }
    void rightClick(QQuickItem *item) {
        // An item's coordinates are its own, while the click is sent in window coordinates. An
        // unscaled item of 100 by 20 at (50, 30) is clicked at (100, 40).
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
        harness->settle();
    }
    void TearDown() override {
        // The QML goes before the services it may still use, and the locator is emptied before the
        // fixture's members are destroyed.
        harness.reset();
        ServiceLocator::instance().reset();
        qputenv("HOME", savedHome);
    }
};

} // namespace

TEST_F(AttachmentMenuView, TheFileCardsMenuSavesTheFile) {
    ASSERT_TRUE(showTimeline()) << harness->errors().toStdString();
    QQuickItem *name = harness->find("fileName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "report.pdf");
    harness->saveForReview("timeline-file-card");

    // The click lands on the name label inside the card, so the card has to react to a right click
    // on its content as well.
    rightClick(name);
    QQuickItem *timeline = harness->find("timeline");
    ASSERT_TRUE(timeline->property("menuOpen").toBool());
    QQuickItem *download = harness->find("menu_download");
    ASSERT_TRUE(download);
    harness->click(download);
    // The copy into Downloads runs on a worker thread.
    ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
    // Exactly one entry: the save asked for the local file once, and nothing else asked the file
    // service for anything.
    EXPECT_EQ(files.calls, QStringList{"local d1"});
    // Only the start and the end are checked, because the folder in between depends on where the
    // platform puts Downloads.
    EXPECT_TRUE(snackBar.text().startsWith("Сохранено: "));
    EXPECT_TRUE(snackBar.text().endsWith("/report.pdf"));
}

// A meme's right click opens the message's own menu, as a file's does (it opened a plain platform
// menu of its own): a picture's with its save, a clip's without one.
TEST_F(AttachmentMenuView, AMemesRightClickOpensTheMessagesMenu) {
    ASSERT_TRUE(showTimeline()) << harness->errors().toStdString();
    QQuickItem *timeline = harness->find("timeline");
    ASSERT_TRUE(timeline);
    // Both memes have the same object name, so the kind has to tell them apart. The search goes
    // depth first and returns the first match, or null. It is a std::function because a lambda
    // held in auto could not call itself by name here.
    std::function<QQuickItem *(QQuickItem *, const QString &)> memeOf = [&](QQuickItem *node, const QString &kind) -> QQuickItem * {
        if (node->objectName() == "memeAttachment" && node->property("kind").toString() == kind) return node;
        for (QQuickItem *child : node->childItems())
            if (QQuickItem *found = memeOf(child, kind)) return found;
        return nullptr;
    };
    // Collects the texts of a whole subtree, since an entry's label may belong to an item inside
    // it. An item without a "text" property gives an invalid variant and adds nothing.
    std::function<QStringList(QQuickItem *)> textsIn = [&](QQuickItem *node) {
        QStringList texts;
        if (const QVariant text = node->property("text"); text.isValid()) texts << text.toString();
        for (QQuickItem *child : node->childItems()) texts << textsIn(child);
        return texts;
    };
    struct Case {
        const char *kind;
        bool offersSave;
    };
    for (const Case &c : {Case{"gif", true}, Case{"clip", false}}) {
        SCOPED_TRACE(c.kind);
        QQuickItem *meme = memeOf(harness->window()->contentItem(), c.kind);
        ASSERT_TRUE(meme && meme->isVisible());
        rightClick(meme);
        ASSERT_TRUE(timeline->property("menuOpen").toBool());
        QQuickItem *download = harness->find("menu_download");
        // An entry that is missing and one that exists but is hidden both count as not offered.
        const bool offered = download && download->isVisible();
        EXPECT_EQ(offered, c.offersSave);
        if (offered) {
            EXPECT_TRUE(textsIn(download).contains("Скачать изображение")) << textsIn(download).join(", ").toStdString();
        }
        EXPECT_TRUE(harness->find("menu_copy") && harness->find("menu_copy")->isVisible()) << "the message's own entries";
        harness->saveForReview(QStringLiteral("timeline-meme-menu-%1").arg(c.kind));
        // Closed before the next kind is tried. A menu left open would keep "menuOpen" true, and
        // the second right click would then prove nothing.
        QMetaObject::invokeMethod(timeline->property("menu").value<QObject *>(), "close");
        harness->settle();
        ASSERT_FALSE(timeline->property("menuOpen").toBool());
    }
}
