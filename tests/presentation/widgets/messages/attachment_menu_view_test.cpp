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
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        MessagesFixture::SetUp();
        qputenv("HOME", home.path().toUtf8());
        QJsonObject withFile = messageJson("m1", 1, "u2", "c1", "the report");
        withFile.insert("attachments", QJsonArray{QJsonObject{{"file_id", "d1"}, {"file_name", "report.pdf"},
                                                              {"mime_type", "application/pdf"}, {"file_size", 4096}}});
        history.add(withFile);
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
    void TearDown() override {
        harness.reset();
        ServiceLocator::instance().reset();
        qputenv("HOME", savedHome);
    }
};

} // namespace

TEST_F(AttachmentMenuView, TheFileCardsMenuSavesTheFile) {
    QQuickItem *root = harness->loadInline(
        "Rectangle { color: Theme.components.pageBackground\n"
        "  MessagesPanelModel { id: panelModel }\n"
        "  MessageTimeline { objectName: \"timeline\"; anchors.fill: parent; panel: panelModel } }",
        QSize(900, 700));
    ASSERT_TRUE(root) << harness->errors().toStdString();
    harness->settle();
    QQuickItem *name = harness->find("fileName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), "report.pdf");
    harness->saveForReview("timeline-file-card");

    const QPointF at = name->mapToScene(QPointF(name->width() / 2, name->height() / 2));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->settle();
    QQuickItem *timeline = harness->find("timeline");
    ASSERT_TRUE(timeline->property("menuOpen").toBool());
    QQuickItem *download = harness->find("menu_download");
    ASSERT_TRUE(download);
    harness->click(download);
    for (int i = 0; i < 3; ++i) pumpEvents(), harness->settle();
    EXPECT_EQ(files.calls, QStringList{"local d1"});
    EXPECT_TRUE(snackBar.text().startsWith("Сохранено: "));
    EXPECT_TRUE(snackBar.text().endsWith("/report.pdf"));
}
