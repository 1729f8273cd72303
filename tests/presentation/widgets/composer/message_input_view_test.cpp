/*
 * Drives the composer with keys and clicks and checks it at three ends: what the field and its
 * items show, what the composer's model holds, and the payload that reached the scripted client.
 * The tests on MessageInputView cover text, mentions and message edits; those on
 * MessageInputAttachments add an upload queue and cover picked files, camera pictures and the
 * image editor. Replies and uploads arrive through the event loop, so a test pumps or spins until
 * a result is there before it reads it. Services that a scene needs are registered before show().
 */
#include "message_input_view_fixture.h"
#include "presentation/services/draft_service.h"
#include "presentation/widgets/composer/message_composer_model.h"
#include "presentation/widgets/image_editor/image_editor_model.h"
#include "core/logging/api_logger.h"
#include "data/services/file_upload_service.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"
#include "data/infrastructure/media/gst/gst_test_camera.h"
#include "platform/camera_capture.h"

#include "core/di/service_locator.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"
#include "qml_harness.h"
#include "fake_auth_repository.h"
#include "image_bytes.h"
#include "memory_storage_repository.h"
#include "scripted_file_repository.h"
#include "support/async_helpers.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

// Ctrl+B and Ctrl+E switch a format on or off for the text typed next, so "bold" is typed between
// two presses and " and " comes out plain. The field holds the bare text, and the markers appear
// only in the exported Markdown.
TEST_F(MessageInputView, TypedFormatsShowWithoutMarkersAndSendAsMarkdownByTheEnterKeys) {
    ASSERT_TRUE(show());
    harness->key(Qt::Key_B, Qt::ControlModifier);
    typeText("bold");
    harness->key(Qt::Key_B, Qt::ControlModifier);
    typeText(" and ");
    harness->key(Qt::Key_E, Qt::ControlModifier);
    typeText("code");
    EXPECT_EQ(fieldText(), "bold and code") << "no marker in the field";
    EXPECT_EQ(composer()->controller()->toMarkdown(), "**bold** and `code`");
    harness->key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(fieldText(), "bold and code\n") << "Shift+Enter breaks the line";
    // The line break must not have sent anything; the count of exactly one further down relies on
    // this.
    EXPECT_EQ(client.count("message.send"), 0);
    screenshot("composer_formats");

    harness->key(Qt::Key_Return);
    pumpEvents();
    ASSERT_EQ(client.count("message.send"), 1);
    // The break typed with Shift+Enter ended the field's text, yet the sent text has no line break
    // at its end.
    EXPECT_EQ(payloadsOf("message.send").first().value("text").toString(), "**bold** and `code`");
    EXPECT_EQ(fieldText(), "");
}

// The list button writes "- " into the text itself, while the italic button only sets a format.
// That is why the field shows "- item" and the export puts the star after the list marker.
TEST_F(MessageInputView, TheToolbarFormatsAndShowsWhatIsActive) {
    ASSERT_TRUE(show());
    harness->click("formattingToggle");
    ASSERT_TRUE(harness->isShown("formattingToolbar"));
    EXPECT_FALSE(harness->isShown("keyboardHint"));
    // The click on the toggle may have moved the focus, and typed keys would then miss the field.
    harness->find("composerField")->forceActiveFocus();
    typeText("item");
    harness->click("formatBulleted");
    EXPECT_EQ(fieldText(), "- item");
    QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);  // select all
    harness->settle();
    harness->click("formatItalic");
    EXPECT_EQ(composer()->controller()->toMarkdown(), "- *item*");
    // Bit 2 is italic in the format mask; the test is on that bit alone, so other active formats
    // would not matter.
    EXPECT_TRUE(composer()->activeFormats() & 2);
    screenshot("composer_toolbar");
}

// The fixture scripts two targets, "opal" and then "ops". The list is already shown before the
// reply is pumped in, and its rows exist only after that.
TEST_F(MessageInputView, MentionSuggestionsFollowTheTypingAndTheKeysPickOne) {
    ASSERT_TRUE(show());
    typeText("hi @o");
    EXPECT_TRUE(harness->isShown("mentionSuggestions")) << "searching shows at once";
    pumpEvents();
    harness->settle();
    EXPECT_TRUE(harness->isShown("mentionRow1"));
    screenshot("composer_mentions");
    // The first row starts out chosen, so one step down reaches "ops". While the list is open,
    // Return picks the row instead of sending the message.
    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Return);
    EXPECT_EQ(fieldText(), "hi @ops ");
    EXPECT_FALSE(harness->isShown("mentionSuggestions"));
    // With the list closed the same key sends. The count of one also proves that the earlier
    // Return sent nothing.
    harness->key(Qt::Key_Return);
    pumpEvents();
    ASSERT_EQ(client.count("message.send"), 1);
    const QJsonArray mentions = payloadsOf("message.send").first().value("mention_details").toArray();
    ASSERT_EQ(mentions.size(), 1);
    // The type tells the two targets apart: "opal" is a user and "ops" is a tag, so this confirms
    // that the second row's data went out and not just its name.
    EXPECT_EQ(mentions.first().toObject().value("type").toString(), "tag");

    // Leaving the field closes the suggestions.
    typeText("@o");
    EXPECT_TRUE(harness->isShown("mentionSuggestions"));
    harness->find("composerField")->setFocus(false);
    harness->settle();
    EXPECT_FALSE(harness->isShown("mentionSuggestions"));
}

// The message edited is the fixture's m4, stored as "**mine** before". The field shows it without
// its markers, and Escape empties the field again.
TEST_F(MessageInputView, ArrowUpEditsTheLastOwnMessageAndEscapeLeavesTheEdit) {
    ASSERT_TRUE(show());
    EXPECT_TRUE(harness->isShown("keyboardHint"));
    harness->key(Qt::Key_Up);
    EXPECT_TRUE(harness->isShown("editBar"));
    EXPECT_EQ(fieldText(), "mine before");
    screenshot("composer_edit");
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(harness->isShown("editBar"));
    EXPECT_EQ(fieldText(), "");
}

// The files of a message being edited show after its memes, each with a remove mark; what is
// removed leaves the edit, which then sends the files it keeps. Pictures show as cards too.
TEST_F(MessageInputView, AnEditedMessagesFilesShowInTheStripAndARemovedOneLeavesTheEdit) {
    // Sequence 5 puts this message after the fixture's m4, so Arrow Up picks it as the last own
    // one. It carries two files and one meme, to show that the meme gets a chip and the files get
    // cards.
    QJsonObject own = messageJson("m5", 5, "me", "c1", "two files");
    own.insert("attachments",
               QJsonArray{QJsonObject{{"file_id", "f1"}, {"file_name", "photo.png"}, {"mime_type", "image/png"},
                                      {"file_type", "image"}, {"file_size", 2048}, {"status", "ready"}},
                          QJsonObject{{"file_id", "f2"}, {"file_name", "notes.pdf"}, {"mime_type", "application/pdf"},
                                      {"file_type", "document"}, {"file_size", 3 * 1024 * 1024}, {"status", "ready"}},
                          QJsonObject{{"type", "meme"}, {"item_id", "g1"}, {"content_type", "gif"}, {"title", "Кот"},
                                      {"original_url", "https://memes.example/g1.gif"}}});
    client.pushEvent(QJsonObject{{"type", "message.new"}, {"payload", QJsonObject{{"message", own}}}});
    ASSERT_TRUE(show());
    // The event is delivered through the event loop, and Arrow Up before its arrival would edit m4
    // instead.
    ASSERT_TRUE(spinUntil([&] { return provider->getMessageById("m5"); }));
    EXPECT_FALSE(harness->isShown("editFileCard_photo.png")) << "no cards while writing a new message";

    harness->key(Qt::Key_Up);
    ASSERT_TRUE(harness->isShown("editBar"));
    EXPECT_TRUE(harness->isShown("memeChip"));
    ASSERT_TRUE(harness->isShown("editFileCard_photo.png"));
    ASSERT_TRUE(harness->isShown("editFileCard_notes.pdf"));
    EXPECT_EQ(harness->find("editFileCard_photo.png")->width(), 160) << "a picture of an edited message is a card";
    const QVariantList cards = composer()->editFileCards();
    // The meme is not among the cards, so three attachments give two cards and index 1 is the PDF.
    ASSERT_EQ(cards.size(), 2);
    // The expected text comes from the entity's own formatter, so the card and the entity must
    // agree on how 3 MB is written.
    EXPECT_EQ(cards[1].toMap().value("sizeText"), FileAttachment::fromJson(own["attachments"][1].toObject()).fileSizeFormatted());
    screenshot("composer_edit_files");

    harness->click("editFileRemove");  // the first card's
    harness->settle();
    EXPECT_FALSE(harness->isShown("editFileCard_photo.png"));
    EXPECT_TRUE(harness->isShown("editFileCard_notes.pdf"));
    client.replyWith("message.edit", QJsonObject{{"success", true}});
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return client.count("message.edit") == 1; }));
    const QJsonObject edit = payloadsOf("message.edit").first();
    EXPECT_TRUE(edit.value("attachments_changed").toBool());
    const QJsonArray kept = edit.value("attachments").toArray();
    // Of photo, PDF and meme, removing the photo leaves two. They keep their order, and the meme
    // stays in the list although no card stood for it.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0]["file_id"].toString(), "f2");
    EXPECT_EQ(kept[1]["item_id"].toString(), "g1");
    harness->settle();
    EXPECT_FALSE(harness->isShown("editFileCard_notes.pdf")) << "the edit ended";
}

namespace {

// The composer with the upload queue over a scripted file service.
class MessageInputAttachments : public MessageInputView {
protected:
    // Members are built in this order and destroyed in reverse. The use case and the upload
    // service take the ones above them in their constructors, so the service must stay below what
    // it is given.
    ScriptedFileRepository files;
    UploadChatFileUseCase useCase{files, clock};
    MemoryStorageRepository storage;
    FakeAuthRepository auth;
    ApiLogger logger{LogLevel::error};
    std::unique_ptr<FileUploadService> uploads;
    QTemporaryDir dir;

    // Calls MessagesFixture::SetUp and not MessageInputView::SetUp, because the latter resets the
    // locator and would drop the upload service and the event bus registered just before. The
    // remaining registrations of the parent are therefore repeated here. Its TearDown is inherited
    // and takes down the harness while the upload service still lives.
    void SetUp() override {
        uploads = std::make_unique<FileUploadService>(useCase, files, bus, storage, auth, clock, logger);
        auto &locator = ServiceLocator::instance();
        locator.reset();
        locator.registerSingleton<FileUploadService>(std::shared_ptr<FileUploadService>(uploads.get(), [](FileUploadService *) {}));
        locator.registerSingleton<EventBus>(std::shared_ptr<EventBus>(&bus, [](EventBus *) {}));
        MessagesFixture::SetUp();
        history.fill("c1", 1, 3);
        client.replyWith("message.send", QJsonObject{{"message", messageJson("s1", 5, "me", "c1", "sent")}});
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<MessagesProvider>(std::shared_ptr<MessagesProvider>(provider.get(), [](MessagesProvider *) {}));
        locator.registerSingleton<DraftService>(std::shared_ptr<DraftService>(&drafts, [](DraftService *) {}));
        harness = std::make_unique<QmlHarness>();
        open();
    }
    // Writes a real file into the temporary folder, which is deleted with the fixture. A second
    // call with the same name overwrites the first file. The content is surely on disk once the
    // function has returned, since the QFile closes as it goes out of scope.
    QUrl file(const QString &name, const QByteArray &content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return QUrl::fromLocalFile(f.fileName());
    }
    int stripCount() const { return harness->property("attachmentStrip", "count").toInt(); }
};

} // namespace

TEST_F(MessageInputAttachments, PickedFilesShowInTheStripAndGoOutWithTheMessage) {
    ASSERT_TRUE(show());
    // Holds the uploads at their "put" step, so that the message can be sent while no file has
    // finished.
    files.held["put"] = true;
    composer()->attachFiles({file("photo.png", filledImage(QSize(200, 100), Qt::darkCyan)), file("notes.pdf", "%PDF-1.4 x")});
    harness->settle();
    EXPECT_EQ(stripCount(), 2);
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    harness->settle();
    screenshot("upload-strip");
    QQuickItem *photoTile = harness->find("attachmentTile_photo.png");
    ASSERT_TRUE(photoTile);
    EXPECT_EQ(photoTile->width(), 160) << "a 2:1 picture";
    EXPECT_TRUE(harness->find("attachmentTile_notes.pdf"));

    // Send while the bytes are still on their way: both go with the message, the strip empties and
    // the uploads go on.
    typeText("look");
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return client.count("message.send") == 1; }));
    const QJsonArray sent = payloadsOf("message.send").first().value("attachments").toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject().value("file_name").toString(), "photo.png");
    EXPECT_EQ(sent[0].toObject().value("mime_type").toString(), "image/png");
    EXPECT_EQ(sent[1].toObject().value("file_type").toString(), "document");
    harness->settle();
    EXPECT_EQ(stripCount(), 0);
    // The hold is lifted before the waiting call is released, so a put that starts later is not
    // stopped again.
    files.held["put"] = false;
    files.release("put");
    // Two confirmations mean that both files finished, although their tiles had already left the
    // strip.
    ASSERT_TRUE(spinUntil([&] { return files.log.filter("confirm").size() == 2; })) << files.log.join(", ").toStdString();
}

// The "+" menu is drawn in the theme, in both brightnesses, with an icon for each way (it showed
// the platform's plain white menu, even on the dark theme); the pickers open where the user's files
// are, not in the program's working folder.
TEST_F(MessageInputAttachments, TheAttachMenuFollowsTheThemeAndThePickersOpenInTheUsersFolders) {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables must be set before show(), as the pickers get their folders when the scene is
    // loaded. Pointing the configuration at an empty place keeps the real user's folder settings
    // from deciding where "Pictures" is.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    ASSERT_TRUE(QDir(home.path()).mkdir("Pictures"));
    ASSERT_TRUE(show());
    QObject *filePicker = harness->root()->findChild<QObject *>("filePicker");
    QObject *mediaPicker = harness->root()->findChild<QObject *>("mediaPicker");
    ASSERT_TRUE(filePicker && mediaPicker);
    EXPECT_EQ(filePicker->property("currentFolder").toUrl(), QUrl::fromLocalFile(home.path()));
    EXPECT_EQ(mediaPicker->property("currentFolder").toUrl(), QUrl::fromLocalFile(home.filePath("Pictures")));
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    // qgetenv() gives an empty array for a variable that was not set, and putting that back would
    // leave it set but empty.
    if (savedConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");

    harness->click("attachButton");
    ASSERT_TRUE(harness->isShown("attachmentMenuBackground"));
    auto &theme = getIt<AppTheme>();
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        SCOPED_TRACE(mode == ThemeMode::Light ? "light" : "dark");
        theme.setThemeMode(mode);
        // The theme and then the scene are settled before the colour is read, so a change still
        // under way is not compared.
        theme.settle();
        harness->settle();
        EXPECT_EQ(harness->property("attachmentMenuBackground", "color").value<QColor>(), theme.scheme().surface);
        for (const char *item : {"attachPhotosItem", "attachFileItem"}) {
            QQuickItem *entry = harness->find(item);
            ASSERT_TRUE(entry) << item;
            // Searches the item's visual children depth first and returns the first icon, or null.
            // It is a std::function because a lambda held in an auto variable could not call
            // itself by name.
            std::function<QQuickItem *(QQuickItem *)> iconIn = [&](QQuickItem *node) -> QQuickItem * {
                if (node->objectName() == "menuItemIcon") return node;
                for (QQuickItem *child : node->childItems())
                    if (QQuickItem *found = iconIn(child)) return found;
                return nullptr;
            };
            QQuickItem *icon = iconIn(entry);
            ASSERT_TRUE(icon) << item;
            EXPECT_TRUE(icon->isVisible());
            // An icon item without a name would pass the visibility check and still have no
            // picture to draw.
            EXPECT_FALSE(icon->property("name").toString().isEmpty());
        }
        screenshot(mode == ThemeMode::Light ? "attach-menu-light" : "attach-menu-dark");
    }
}

// ---- the camera ------------------------------------------------------------------------------

namespace {

// A camera that is not there.
struct AbsentCamera final : CameraCapture {
    // Counts the calls of takePhoto(), so a test can prove that the camera was left alone.
    int asked = 0;
    bool isAvailable() const override { return false; }
    QCoro::Task<CameraShot> takePhoto() override {
        ++asked;
        co_return CameraShot{{}, "none"};
    }
};

} // namespace

// "Камера" takes a picture with GStreamer's test source; the picture, of the source's size and
// colours, joins the message like a picked file and goes out with it.
TEST_F(MessageInputAttachments, APhotoFromTheCameraBecomesAPendingPictureAndGoesOut) {
    // The source gives plain red at 320 by 240, which makes both the size and the colour of the
    // result predictable.
    const std::shared_ptr<CameraCapture> camera(createGstTestCamera({"red", 320, 240}));
    ServiceLocator::instance().registerSingleton<CameraCapture>(camera);
    ASSERT_TRUE(show());
    harness->click("attachButton");
    ASSERT_TRUE(harness->isShown("attachCameraItem"));
    EXPECT_EQ(harness->property("attachCameraItem", "text").toString(), "Камера");
    screenshot("attach-menu-camera");
    harness->click("attachCameraItem");
    ASSERT_TRUE(spinUntil([&] { return stripCount() == 1; }));
    const PendingAttachment photo = composer()->attachments()->attachments()[0];
    EXPECT_TRUE(photo.fileName.startsWith("photo_")) << photo.fileName.toStdString();
    EXPECT_TRUE(photo.fileName.endsWith(".jpg"));
    EXPECT_EQ(photo.mimeType, "image/jpeg");
    EXPECT_EQ(photo.width, 320);
    EXPECT_EQ(photo.height, 240);
    // Reading the picture back from localPath shows that the shot was stored as a real file and
    // can be decoded.
    const QImage taken(photo.localPath);
    ASSERT_EQ(taken.size(), QSize(320, 240));
    // The first pixel, the centre and the last pixel: with a width of 320 and a height of 240 the
    // last one is at (319, 239). JPEG is lossy, so the colours are checked against limits and not
    // for equality.
    for (const QPoint at : {QPoint(0, 0), QPoint(160, 120), QPoint(319, 239)}) {
        const QColor c = taken.pixelColor(at);
        EXPECT_GT(c.red(), 230) << at.x();
        EXPECT_LT(c.green(), 25) << at.x();
        EXPECT_LT(c.blue(), 25) << at.x();
    }
    harness->settle();
    screenshot("camera-photo-strip");

    // The menu was used in between, so the field is given the focus again before typing.
    harness->find("composerField")->forceActiveFocus();
    typeText("snap");
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return client.count("message.send") == 1; }));
    const QJsonArray sent = payloadsOf("message.send").first().value("attachments").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("mime_type").toString(), "image/jpeg");
    EXPECT_EQ(sent[0].toObject().value("width").toInt(), 320);
}

// Without a camera the row says so and cannot be chosen; nothing asks the camera.
TEST_F(MessageInputAttachments, WithoutACameraTheRowSaysSo) {
    const auto camera = std::make_shared<AbsentCamera>();
    ServiceLocator::instance().registerSingleton<CameraCapture>(camera);
    ASSERT_TRUE(show());
    harness->click("attachButton");
    ASSERT_TRUE(harness->isShown("attachCameraItem"));
    EXPECT_EQ(harness->property("attachCameraItem", "text").toString(), "Камера не найдена");
    EXPECT_FALSE(harness->property("attachCameraItem", "enabled").toBool());
    harness->click("attachCameraItem");
    harness->settle();
    // This goes past the disabled row straight to the model, which must itself refuse when no
    // camera is available.
    composer()->takePhoto();
    pumpEvents();
    EXPECT_EQ(camera->asked, 0);
    EXPECT_EQ(stripCount(), 0);
}

// With its only file removed and no text typed, the composer has nothing left to send.
TEST_F(MessageInputAttachments, ARemovedTileLeavesTheMessage) {
    ASSERT_TRUE(show());
    composer()->attachFiles({file("a.txt", "aaa")});
    harness->settle();
    ASSERT_EQ(stripCount(), 1);
    harness->click("removeAttachment");
    harness->settle();
    EXPECT_EQ(stripCount(), 0);
    EXPECT_FALSE(composer()->canSend());
}

// ---- editing a pending picture ----------------------------------------------------------------

namespace {

// Gives the editor carried by the latest request, or null when none was made, so that a test stops
// at its assertion instead of reading from an empty list.
ImageEditorModel *editorOf(const QSignalSpy &spy) {
    return spy.isEmpty() ? nullptr : qvariant_cast<ImageEditorModel *>(spy.last().first());
}

} // namespace

// The edited picture replaces the pending one: named after it, typed by its new encoding, measured,
// uploaded from memory, and sent with the message.
TEST_F(MessageInputAttachments, AnEditedPictureReplacesThePendingOneAndGoesOutWithTheMessage) {
    ASSERT_TRUE(show());
    composer()->attachFiles({file("photo.png", filledImage(QSize(300, 100), Qt::darkCyan))});
    // The picture is fully uploaded before it is edited, so the edit has to replace a finished
    // upload and bring about a new one.
    ASSERT_TRUE(spinUntil([&] { return composer()->attachments()->attachments()[0].status == AttachmentUploadStatus::uploaded; }));
    // A copy, not a reference: it keeps the id and the old state for comparison after the list
    // entry has changed.
    const PendingAttachment before = composer()->attachments()->attachments()[0];

    QSignalSpy opened(composer(), &MessageComposerModel::imageEditorRequested);
    composer()->editAttachment(before.id);
    ImageEditorModel *editor = editorOf(opened);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->shownWidth(), 300);
    EXPECT_FALSE(editor->preservePng()) << "an opaque PNG comes back as JPEG";
    composer()->editAttachment(before.id);
    EXPECT_EQ(opened.count(), 1) << "one editor at a time";

    editor->setTool("rectangle");
    ASSERT_TRUE(editor->commitGesture({QPointF(10, 10), QPointF(50, 50)}, 1.0));
    editor->rotate(1);
    // The spy must be in place before finish(), or a signal sent early would be missed.
    QSignalSpy closed(editor, &ImageEditorModel::closed);
    editor->finish();
    ASSERT_TRUE(spinUntil([&] { return closed.count() == 1; })) << "the editor closes once it has its result";

    const PendingAttachment after = composer()->attachments()->attachments()[0];
    EXPECT_EQ(after.id, before.id);
    // The name is built from the fixture's clock: at 1000 ms it would be edited_1000_photo.jpg.
    // The ending changes from png to jpg along with the encoding.
    EXPECT_EQ(after.fileName, QString("edited_%1_photo.jpg").arg(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(after.mimeType, "image/jpeg");
    // One quarter turn swaps the sides, so 300 by 100 becomes 100 by 300.
    EXPECT_EQ(after.width, 100) << "turned a quarter";
    EXPECT_EQ(after.height, 300);
    ASSERT_TRUE(after.editedBytes.has_value());
    // FF D8 FF is how a JPEG file begins, so the bytes are checked and not just the declared type.
    EXPECT_TRUE(after.editedBytes->startsWith("\xFF\xD8\xFF"));
    ASSERT_TRUE(spinUntil([&] { return composer()->attachments()->attachments()[0].status == AttachmentUploadStatus::uploaded; }));
    // The entry is read anew because its file id belongs to the second upload. The size put under
    // that id equals that of the edited bytes, so these went up and not the file on disk.
    EXPECT_EQ(files.putSizes.value(*composer()->attachments()->attachments()[0].fileId), after.editedBytes->size());

    // No text was typed: an attachment alone is enough to send.
    harness->key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return client.count("message.send") == 1; }));
    const QJsonObject sent = payloadsOf("message.send").first().value("attachments").toArray().first().toObject();
    EXPECT_EQ(sent.value("file_name").toString(), after.fileName);
    EXPECT_EQ(sent.value("mime_type").toString(), "image/jpeg");
    EXPECT_EQ(sent.value("width").toInt(), 100);
}

// Covers a PDF, a GIF and an unknown id, which are passed over silently, then an editor closed
// without finishing, and last a picture whose file has vanished, which brings a notice.
TEST_F(MessageInputAttachments, WhatCannotBeEditedAndAnEditorClosedWithoutAResult) {
    ASSERT_TRUE(show());
    const QUrl photo = file("photo.png", filledImage(QSize(40, 40), Qt::red));
    composer()->attachFiles({photo, file("notes.pdf", "%PDF-1.4 x"), file("cat.gif", filledImage(QSize(8, 8), Qt::red, "GIF"))});
    ASSERT_EQ(composer()->attachments()->count(), 3);
    // The list keeps the order of attaching: index 0 is the photo, 1 the PDF and 2 the GIF.
    const QList<PendingAttachment> pending = composer()->attachments()->attachments();
    QSignalSpy opened(composer(), &MessageComposerModel::imageEditorRequested);
    QSignalSpy notices(composer(), &MessageComposerModel::notice);
    composer()->editAttachment(pending[1].id);
    composer()->editAttachment(pending[2].id);
    composer()->editAttachment("no-such-id");
    EXPECT_EQ(opened.count(), 0) << "only still pictures are edited";
    EXPECT_EQ(notices.count(), 0);

    // Closed without a result: the picture stays as it was.
    composer()->editAttachment(pending[0].id);
    ImageEditorModel *editor = editorOf(opened);
    ASSERT_TRUE(editor);
    editor->setTool("line");
    editor->commitGesture({QPointF(1, 1), QPointF(30, 30)}, 1.0);
    // A QPointer turns null when its object is destroyed, so the deletion can be observed without
    // touching freed memory.
    QPointer<ImageEditorModel> watched(editor);
    editor->close();
    // Deferred deletions are otherwise left to the event loop; sending them by hand makes the
    // check below independent of timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched) << "a closed editor goes";
    EXPECT_EQ(composer()->attachments()->attachments()[0].fileName, "photo.png");
    EXPECT_FALSE(composer()->attachments()->attachments()[0].editedBytes.has_value());

    // The picture is still in the strip but its file is gone. The count stays at one, from the
    // earlier request, and the user gets a message in place of an editor.
    QFile::remove(photo.toLocalFile());
    composer()->editAttachment(pending[0].id);
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().first().toString(), "Файл для редактирования не найден");
}

// The editor is made only when a picture is first edited, opens from the tile's pencil, gives the
// field its focus back when left, and opens again from the same tile.
TEST_F(MessageInputAttachments, TheEditorIsMadeOnTheFirstEditAndOpensEachTime) {
    ASSERT_TRUE(show());
    EXPECT_EQ(harness->find("editorDone"), nullptr) << "no editor before a picture is edited";
    composer()->attachFiles({file("photo.png", filledImage(QSize(60, 40), Qt::blue))});
    ASSERT_TRUE(harness->showsSoon("editAttachment"));

    // The first round makes the editor and the second opens it again after it was left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        harness->click("editAttachment");
        ASSERT_TRUE(harness->showsSoon("editorDone")) << "the editor opens over the window";
        EXPECT_TRUE(harness->isShown("editorBack"));
        harness->click("editorBack");
        // Settling inside the condition lets the scene catch up on each try before visibility is
        // read.
        ASSERT_TRUE(spinUntil([&] {
            harness->settle();
            return !harness->isShown("editorDone");
        })) << "left without changes, it closes at once";
        EXPECT_TRUE(harness->find("composerField")->hasActiveFocus()) << "the field has the focus again";
    }
    EXPECT_EQ(composer()->attachments()->attachments()[0].fileName, "photo.png");
}

// A result that arrives after the composer moved to another conversation has no picture to replace.
TEST_F(MessageInputAttachments, AResultAfterTheConversationChangedIsDropped) {
    ASSERT_TRUE(show());
    composer()->attachFiles({file("photo.png", filledImage(QSize(40, 40), Qt::red))});
    QSignalSpy opened(composer(), &MessageComposerModel::imageEditorRequested);
    composer()->editAttachment(composer()->attachments()->attachments()[0].id);
    ImageEditorModel *editor = editorOf(opened);
    ASSERT_TRUE(editor);
    // Gives the editor a real change, so that finish() has a result to deliver.
    editor->flip(true);
    // The editor stays open while the composer changes its conversation, so its result comes back
    // to a list without the picture.
    open("c2");
    ASSERT_EQ(composer()->conversationId(), "c2");
    QSignalSpy closed(editor, &ImageEditorModel::closed);
    editor->finish();
    // Waiting for the close makes sure that the result has been handled; the two checks below
    // would otherwise pass too early.
    ASSERT_TRUE(spinUntil([&] { return closed.count() == 1; }));
    EXPECT_FALSE(composer()->attachments()->hasAttachments());
    // Edited files are named with the prefix "edited_", so its absence from the log shows that
    // nothing was uploaded either.
    EXPECT_TRUE(files.log.filter("edited_").isEmpty()) << files.log.join(", ").toStdString();
}
