// Saving a message's file as the user does it, from the file card and from the image viewer, over
// the real file service and a loopback storage that answers each way a bad network or a hostile
// storage can: only a whole file is saved and "Сохранено" shown; anything else says "Не удалось
// скачать файл" (the card) or leaves the picture broken with nothing to save (the viewer), and
// leaves no file behind, neither in Downloads nor in the cache.
#include "presentation/services/full_screen_host.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/media/image_viewer_model.h"
#include "presentation/widgets/media/image_viewer_screen.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "core/di/service_locator.h"
#include "qml_harness.h"
#include "support/async_helpers.h"
#include "support/attachment_view_fakes.h"
#include "support/borrowed.h"
#include "support/fake_file_reveal.h"
#include "support/image_bytes.h"
#include "support/loopback_files.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Members are built in declaration order, so the clock has to stay ahead of loopback and snackBar,
// which are both constructed from it.
class DownloadViewFixture : public ::testing::Test, public OwnHome {
protected:
    ManualClock clock;
    LoopbackFiles loopback{clock};
    FakeFileReveal reveal;
    SnackBarService snackBar{clock};
    FullScreenHost fullScreen{nullptr};
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        // The locator is one instance for the whole process, so anything an earlier test left in
        // it goes before this fixture registers its own objects.
        locator.reset();
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        // The fixture holds these objects by value. The locator gets borrowed pointers, because
        // deleting one of them would free memory that belongs to the fixture.
        locator.registerSingleton<AttachmentFiles>(borrowed<AttachmentFiles>(loopback.files));
        locator.registerSingleton<FileRevealServiceInterface>(borrowed<FileRevealServiceInterface>(reveal));
        locator.registerSingleton<SnackBarService>(borrowed(snackBar));
        locator.registerSingleton<FullScreenHost>(borrowed(fullScreen));
        // Built after the registrations, so that whatever it loads can already find the services.
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        // The QML goes first, while the services its items may still use are registered and alive.
        // Then the locator is emptied, so that no pointer to this fixture's members outlives them.
        harness.reset();
        ServiceLocator::instance().reset();
    }

    // Handling events can change the QML, and settling the QML can queue new events, so one round
    // of each may leave work undone. Three rounds are run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }
    // Lets the transfer run; a storage that went quiet is waited out on the clock.
    void runTransfer(bool stalls, const std::function<bool()> &over) {
        // The request has to reach the storage before the clock moves. If the clock jumped
        // earlier, the stall timeout would be measured from after the jump and would not run out.
        if (stalls) {
            spinUntil([&] { return loopback.http.requestsTo("/files/f1").size() == 1; });
            // Gives bytes that the storage sent before it went quiet a chance to arrive, so that
            // the silence starts after them.
            for (int i = 0; i < 20; ++i) pumpEvents();
            clock.advance(FileRepositoryImpl::kTransferStallTimeout + 1s);
        }
        // In gtest a failed ASSERT leaves only this helper, not the test that called it, so the
        // test's own checks still run afterwards.
        ASSERT_TRUE(spinUntil(over, 20000));
        settle();
    }
    // Lists plain files at the top level only. A folder that does not exist gives an empty list as
    // well, so "nothing saved" holds whether or not Downloads was created.
    QStringList downloads() const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).entryList(QDir::Files);
    }
    // The attachments of one message as the timeline shows them.
    QQuickItem *showMessage(const Message &m) {
        QQuickItem *root = harness->load("presentation/widgets/messages/MessageAttachmentsView.qml",
                                         {{"groups", attachmentGroupsOf(m)}, {"offeredWidth", 600}}, QSize(700, 400));
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The
        // callers stop on the null pointer themselves.
        EXPECT_TRUE(root) << harness->errors().toStdString();
        settle();
        return root;
    }
};

// The parameters sit in a class of their own, so that a plain TEST_F can use the same fixture
// without a DownloadCase.
class AttachmentDownloadViewTest : public DownloadViewFixture, public ::testing::WithParamInterface<DownloadCase> {};

// The id is fixed to "f1", the one the tests serve from the storage. The size is what the message
// claims, which may differ from what the storage sends.
FileAttachment attachment(const QString &name, const QString &mime, qint64 size) {
    FileAttachment a;
    a.fileId = "f1";
    a.fileName = name;
    a.mimeType = mime;
    a.fileSize = size;
    return a;
}

// The viewer has to decode what it gets, so it needs a true picture and not the filler bytes of
// the shared cases.
QByteArray pictureBytes() { return filledImage({400, 300}, Qt::darkCyan); }

} // namespace

TEST_P(AttachmentDownloadViewTest, TheFileCardSavesOnlyAWholeFile) {
    const DownloadCase &c = GetParam();
    loopback.serve("f1", c.response);
    Message m;
    m.id = "m1";
    m.attachments = {attachment("report.pdf", "application/pdf", c.recordedSize)};
    ASSERT_TRUE(showMessage(m));

    harness->click("saveButton");
    // Success and failure both end in a notice, so one condition waits for either outcome.
    runTransfer(c.stalls, [&] { return snackBar.shown(); });
    if (c.whole) {
        const QString saved = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("report.pdf");
        EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.response.body);
        EXPECT_EQ(harness->property("saveButton", "tip").toString(), "Показать в папке");
        return;
    }
    EXPECT_EQ(snackBar.text(), "Не удалось скачать файл");
    EXPECT_TRUE(snackBar.isError());
    EXPECT_EQ(downloads(), QStringList());
    // With nothing left in the cache, a later click cannot be answered from a partial copy.
    EXPECT_EQ(loopback.cacheEntries(), QStringList());
    EXPECT_EQ(harness->property("saveButton", "tip").toString(), "Скачать");
    // The clock is manual, so the four seconds pass at once.
    clock.advance(4s);
    EXPECT_FALSE(snackBar.shown()) << "the failure shows for 4 s";
}

TEST_P(AttachmentDownloadViewTest, TheViewerOffersToSaveOnlyAWholePicture) {
    // The same answers, for a picture.
    DownloadCase c = GetParam();
    // A case that streams its bytes keeps its body and recorded size as they are; the others get
    // the picture in place of the filler.
    if (!c.response.streamedBytes) {
        const QByteArray picture = pictureBytes();
        // Has to be worked out before the body is replaced, since it compares the case's own
        // numbers. A body of 60000 bytes against a recorded 120000, for example, is short, so the
        // picture is cut to its first half.
        const bool shortBody = c.response.body.size() < c.recordedSize;
        c.response.body = shortBody ? picture.left(picture.size() / 2) : picture;
        // A cut-off point chosen for the filler may lie past the end of the picture, where it
        // would cut nothing. Half of the picture keeps the transfer breaking off midway.
        if (c.response.sendOnly) c.response.sendOnly = picture.size() / 2;
        // The full size is recorded even when the body was halved, so a short answer stays shorter
        // than the message says.
        c.recordedSize = picture.size();
    }
    loopback.serve("f1", c.response);
    // A bare page with the layer that full-screen dialogs appear in. Without a fade the screen
    // does not depend on an animation, and the "screen" property lets the test reach it.
    QQuickItem *page = harness->loadInline("Item {\n"
                                           "    readonly property Item screen: layer.screenItem\n"
                                           "    FullScreenDialogHost { id: layer; fadeDuration: 0 }\n"
                                           "}\n",
                                           QSize(1000, 800));
    ASSERT_TRUE(page) << harness->errors().toStdString();
    ASSERT_TRUE(ImageViewerScreen::showViewables({ViewableImage::ofFile(attachment("photo.png", "image/png", c.recordedSize))}, 0));
    settle();
    QQuickItem *screen = page->property("screen").value<QQuickItem *>();
    ASSERT_TRUE(screen);
    auto *viewer = screen->property("viewer").value<ImageViewerModel *>();
    ASSERT_TRUE(viewer);
    // Read anew from the model at each call, so it serves both for waiting and for the checks
    // after the click.
    const auto state = [viewer] { return viewer->data(viewer->index(0, 0), ImageViewerModel::StateRole).toString(); };
    runTransfer(c.stalls, [&] { return state() != "loading"; });

    // Clicked in the failing cases too, since the test has to show that a click on a broken
    // picture saves nothing.
    harness->click("fileButton");
    settle();
    if (c.whole) {
        EXPECT_EQ(state(), "ready");
        // The wait above was for the picture to load. Saving starts with the click and ends later,
        // so it needs a wait of its own.
        ASSERT_TRUE(spinUntil([&] { return snackBar.shown(); }));
        const QString saved = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("photo.png");
        EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.response.body);
        return;
    }
    // The picture shows as broken, and there is nothing to save: the click does nothing.
    EXPECT_EQ(state(), "broken");
    EXPECT_FALSE(viewer->canDownload());
    // Nothing signals that a save did not happen, so ten rounds of events give a wrongly started
    // one the time to show itself.
    for (int i = 0; i < 10; ++i) pumpEvents();
    EXPECT_FALSE(snackBar.shown());
    EXPECT_EQ(downloads(), QStringList());
    EXPECT_EQ(loopback.cacheEntries(), QStringList());
}

// Each case is offered a body of 120000 bytes, and its name becomes the test's suffix. gtest needs
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storage, AttachmentDownloadViewTest, ::testing::ValuesIn(downloadCases(QByteArray(120000, 'r'))),
                         [](const auto &info) { return std::string(info.param.name); });

// "invoice<RLO>fdp.exe" would show as "invoiceexe.pdf": the card shows the name and saves the file
// without the characters that reorder or hide what follows them.
TEST_F(DownloadViewFixture, ANameLosesItsInvisibleFormattingBeforeItIsShownOrSaved) {
    const QByteArray body("MZ not a pdf at all");
    loopback.serve("f1", {200, {}, body, true});
    // Built as wire JSON and not with attachment(), so the name takes the path of a received
    // message. U+202E and the zero-width U+200B both have to go, while the visible letters keep
    // their stored order: "invoice", "fdp", ".exe".
    const QJsonObject wire{{"message_id", "m1"},
                           {"attachments", QJsonArray{QJsonObject{{"file_id", "f1"},
                                                                  {"file_name", QString::fromUtf8("invoice\u202Efdp\u200B.exe")},
                                                                  {"mime_type", "application/octet-stream"},
                                                                  {"file_size", body.size()},
                                                                  {"status", "ready"}}}}};
    ASSERT_TRUE(showMessage(Message::fromJson(wire)));
    EXPECT_EQ(harness->property("fileName", "text").toString(), "invoicefdp.exe");

    harness->click("saveButton");
    runTransfer(false, [&] { return snackBar.shown(); });
    const QString saved = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath("invoicefdp.exe");
    EXPECT_EQ(snackBar.text(), "Сохранено: " + saved);
    // The whole listing is compared, so a second file under the raw name would fail the test too.
    EXPECT_EQ(downloads(), QStringList{"invoicefdp.exe"});
}
