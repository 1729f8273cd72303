/*
 * Tests the composer's attachments over the real upload service, with a scripted file repository
 * in place of the network. A file moves from reserving through uploading to uploaded or failed,
 * and the tests stop it at a chosen stage by holding or failing the repository's "put" or
 * "confirm" step. The intake tests cover what comes before, when dropped, picked or pasted data
 * becomes an attachment or a notice. The last group replaces a picture's bytes while its first
 * upload is running, failed or finished.
 */
#include "core/logging/api_logger.h"
#include "data/services/file_upload_service.h"
#include "domain/events/conversation_events.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"
#include "presentation/providers/attachments/attachment_provider.h"
#include "presentation/widgets/composer/attachment_intake.h"

#include "async_helpers.h"
#include "fake_auth_repository.h"
#include "image_bytes.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"
#include "scripted_file_repository.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The members are declared in the order in which they depend on each other: the provider uses the
// upload service, which uses everything above it. Destruction in reverse order therefore removes
// the users first.
struct AttachmentProviderTest : ::testing::Test {
    void SetUp() override {
        auth.validToken = true;
        auth.accessToken = QString("a1");
    }
    // Writes a real file and returns its full path. The file is closed on return, so its content
    // is on disk before an upload reads it. Subfolders are not created here.
    QString file(const QString &name, const QByteArray &content = "hello") {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // Leaves the picture's size unset; a test that needs it fills in width and height itself.
    AttachmentProvider::AddRequest request(const QString &path, const QString &mime = "text/plain") {
        return {"c1", QString("s1"), path, QFileInfo(path).fileName(), mime, std::nullopt, std::nullopt, std::nullopt, false};
    }
    // Names in attachment order, so that one comparison covers the count, the order and the state
    // of each.
    QStringList statuses() const {
        QStringList out;
        for (const auto &a : provider.attachments()) out << AttachmentListModel::statusName(a.status);
        return out;
    }

    QTemporaryDir dir;
    ScriptedFileRepository files;
    ManualClock clock;
    UploadChatFileUseCase useCase{files, clock};
    EventBus bus;
    MemoryStorageRepository storage;
    FakeAuthRepository auth;
    ApiLogger logger{LogLevel::error};
    FileUploadService uploads{useCase, files, bus, storage, auth, clock, logger};
    AttachmentProvider provider{uploads, bus};
};

} // namespace

TEST_F(AttachmentProviderTest, AnAddedFileUploadsAndItsPayloadFollowsItsState) {
    // Holding the "put" step keeps the uploads in their sending state long enough to be examined.
    files.held["put"] = true;
    ASSERT_TRUE(provider.addAttachment(request(file("report.pdf"), "application/pdf")));
    auto picture = request(file("photo.png"), "image/png");
    picture.width = 640;
    picture.height = 480;
    ASSERT_TRUE(provider.addAttachment(picture));
    // Nothing has a file id before its reservation is answered, so there is no payload to send
    // yet.
    EXPECT_EQ(statuses(), QStringList({"reserving", "reserving"}));
    EXPECT_FALSE(provider.readyFiles().has_value());
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploading", "uploading"}); }));

    // Reserved but still sending: part of the message, as "uploading".
    auto ready = provider.readyFiles();
    ASSERT_TRUE(ready.has_value());
    ASSERT_EQ(ready->files.size(), 2);
    EXPECT_EQ(ready->ids, QStringList({provider.attachments()[0].id, provider.attachments()[1].id}));
    EXPECT_EQ(ready->files[0].fileId, *provider.attachments()[0].fileId);
    EXPECT_EQ(ready->files[0].fileName, "report.pdf");
    EXPECT_EQ(ready->files[0].fileType, "document");
    EXPECT_EQ(ready->files[0].status, FileAttachmentStatus::uploading);
    // A size that was not given stays absent in the payload and does not turn into 0.
    EXPECT_FALSE(ready->files[0].width.has_value());
    EXPECT_EQ(ready->files[1].width, std::optional<qint64>(640));
    EXPECT_EQ(ready->files[1].fileType, "image");

    // The hold is lifted before the release, so that a "put" which begins afterwards is not
    // stopped as well.
    files.held["put"] = false;
    files.release("put");
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded", "uploaded"}); }));
    EXPECT_EQ(provider.readyFiles()->files[0].status, FileAttachmentStatus::ready);
    EXPECT_EQ(provider.attachments()[0].progress, 1.0);
}

// A large file reports its progress thousands of times; the strip hears only the fractions that
// change the percent it shows, and the last one it shows is where the upload stands.
TEST_F(AttachmentProviderTest, ProgressReachesTheStripOnlyWhenItsPercentChanges) {
    files.putProgress.clear();
    // 1600 reports make 16 for each percent, so most of them leave the shown percent as it was.
    for (int i = 1; i <= 1600; ++i) files.putProgress.append(double(i) / 1600.0);
    // With the confirmation held, the upload stays at progress 1.0 without becoming uploaded,
    // which allows the count to be taken before the last state change.
    files.held["confirm"] = true;
    int told = 0;
    // Connected before the file is added, so the count includes the few signals for adding it and
    // for its changes of state. That is why the bounds below are 100 to 110 and not exactly 100.
    QObject::connect(&provider, &AttachmentProvider::changed, [&] { ++told; });
    ASSERT_TRUE(provider.addAttachment(request(file("big.bin"), "application/octet-stream")));
    ASSERT_TRUE(spinUntil([&] { return provider.attachments()[0].progress == 1.0; }));
    EXPECT_LE(told, 110);
    EXPECT_GE(told, 100);
    EXPECT_EQ(statuses(), QStringList({"uploading"}));
    files.held["confirm"] = false;
    files.release("confirm");
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
}

// After a send the sent files leave the composer while their uploads go on; clearing the composer
// cancels only what was never sent.
TEST_F(AttachmentProviderTest, SentAttachmentsLeaveWithoutCancellingTheirUploads) {
    files.held["put"] = true;
    provider.addAttachment(request(file("a.txt")));
    provider.addAttachment(request(file("b.txt")));
    // Waits for more than the first transfer: the files must also count as ready, which needs
    // their reservations.
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1 && provider.hasReadyAttachments(); }));
    const auto ready = provider.readyFiles();
    ASSERT_EQ(ready->ids.size(), 2);
    // The ids come from the payload that was read for sending, so a file added after that reading
    // would stay in the composer.
    provider.clearSentAttachments(ready->ids);
    EXPECT_FALSE(provider.hasAttachments());
    files.held["put"] = false;
    files.release("put");
    ASSERT_TRUE(spinUntil([&] { return files.log.filter("confirm").size() == 2; }))
        << "the sent files were still uploaded and confirmed: " << files.log.join(", ").toStdString();

    // Not sent: a conversation switch (dispose) cancels the one still on its way, not the uploaded one.
    files.held["put"] = true;
    provider.addAttachment(request(file("c.txt")));
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    files.held["put"] = false;
    // Taken while the attachment is still listed, because the upload service is asked about this
    // id after dispose().
    const QString cId = provider.attachments()[0].id;
    provider.dispose();
    // The cancel takes effect at once, before the held transfer has been let go.
    EXPECT_FALSE(uploads.isUploading(cId));
    // Lets the cancelled transfer run out while the fixture's objects are still there.
    files.release("put");
    pumpEvents();
}

TEST_F(AttachmentProviderTest, TheLimitOnAttachments) {
    provider.updateMaxAttachments(2);
    EXPECT_TRUE(provider.addAttachment(request(file("1.txt"))));
    EXPECT_TRUE(provider.addAttachment(request(file("2.txt"))));
    // At the limit the add is refused through its return value, and the two earlier attachments
    // stay.
    EXPECT_FALSE(provider.addAttachment(request(file("3.txt"))));
    EXPECT_EQ(provider.count(), 2);
    int notified = 0;
    QObject::connect(&provider, &AttachmentProvider::changed, [&] { ++notified; });
    // A negative limit is stored as 0. Setting 0 afterwards changes nothing, so the two calls give
    // one signal.
    provider.updateMaxAttachments(-5);
    EXPECT_EQ(provider.maxAttachments(), 0);
    provider.updateMaxAttachments(0);
    EXPECT_EQ(notified, 1);
    // Two attachments against a limit of 0 would leave -2 slots; the answer is held at 0. With the
    // limit removed there is no number at all, which is different from 0.
    EXPECT_EQ(provider.freeSlots(), 0);
    provider.updateMaxAttachments(std::nullopt);
    EXPECT_FALSE(provider.freeSlots().has_value());
}

// A confirmation after a reconnection reaches the attachment even when its upload had been shown
// failed: the file is on the service, and a retry would upload it twice.
TEST_F(AttachmentProviderTest, ALateConfirmationMakesTheFailedAttachmentUploaded) {
    // The timeout strikes after the bytes were sent, so the attachment shows as failed although
    // the file may well have arrived.
    files.failNext("confirm", TimeoutException::request("file.confirm_upload", 45s));
    provider.addAttachment(request(file("a.txt")));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"failed"}); }));
    EXPECT_FALSE(provider.readyFiles().has_value()) << "a failed file is left out";
    EXPECT_EQ(provider.failedAttachmentMessage(),
              "The server is taking too long to respond to \"file.confirm_upload\" request. Please try again. (after 45s)");
    // Confirmations are matched by file id. The loop is pumped before the check, so that a wrong
    // match would have had time to show.
    bus.emit(FileUploadConfirmedEvent("f-other"));
    pumpEvents();
    EXPECT_EQ(statuses(), QStringList({"failed"}));
    // "f1" is the id that the scripted repository gave to the first reservation.
    bus.emit(FileUploadConfirmedEvent("f1"));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
    EXPECT_EQ(provider.readyFiles()->files[0].status, FileAttachmentStatus::ready);
}

TEST_F(AttachmentProviderTest, ARetryUploadsTheFileAgainAndAMissingFileCannotBeRetried) {
    // The failure applies to one "put" only, so the retry below goes through.
    files.failNext("put", UnknownApiException("S3 upload failed with status 500"));
    const QString path = file("a.txt");
    provider.addAttachment(request(path));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"failed"}); }));
    const QString id = provider.attachments()[0].id;
    EXPECT_TRUE(provider.retryAttachment(id, "c1", QString("s1"), std::nullopt));
    // A retry starts again from nothing, so the progress of the failed attempt must not stay on
    // show.
    EXPECT_EQ(provider.attachments()[0].progress, 0.0);
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
    // An unedited attachment keeps no copy of its bytes. With the file gone there is nothing to
    // send, and the retry is refused.
    QFile::remove(path);
    EXPECT_FALSE(provider.retryAttachment(id, "c1", QString("s1"), std::nullopt));
}

// ---- intake -------------------------------------------------------------------------------------

TEST_F(AttachmentProviderTest, DroppedAndPickedFilesAreNamedByASafeBaseNameAndTypedByContent) {
    // The folder must exist first, because file() only opens the path it is given.
    QDir(dir.path()).mkpath("sub");
    // PNG data under a .txt name: the type and the size of 30 by 20 can come only from the
    // content.
    const QString png = file("sub/holiday photo.txt", filledImage(QSize(30, 20), Qt::red));
    // CON is a reserved device name on Windows, whatever its extension, so the attachment gets an
    // underscore in front.
    const QString weird = file("sub/CON.txt", "x");
    attachmentintake::Context context{"c1", QString("s1"), std::nullopt, std::nullopt};
    const QStringList notices =
        attachmentintake::addFiles(provider, context, {png, dir.filePath("sub"), dir.filePath("missing.txt"), weird},
                                   attachmentintake::Source::drop);
    EXPECT_TRUE(notices.isEmpty()) << notices.join("; ").toStdString();
    ASSERT_EQ(provider.count(), 2) << "the folder and the missing file are skipped";
    const PendingAttachment first = provider.attachments()[0];
    EXPECT_EQ(first.fileName, "holiday photo.txt") << "the base name, never the path";
    EXPECT_EQ(first.mimeType, "image/png") << "the real type";
    EXPECT_EQ(first.width, 30);
    EXPECT_EQ(first.height, 20);
    EXPECT_EQ(provider.attachments()[1].fileName, "_CON.txt");
    // Backslashes count as separators on every platform, also where the system would take them as
    // part of a file name.
    EXPECT_EQ(attachmentintake::attachmentName("C:\\Users\\me\\..\\secret.txt"), "secret.txt");
    EXPECT_EQ(attachmentintake::attachmentName("/home/me/../../etc/passwd"), "passwd");
}

TEST_F(AttachmentProviderTest, IntakeLimitsAndTheirNotices) {
    const qint64 MiB = 1024 * 1024;
    // Gives a file its length without writing the bytes, which keeps files of 100 MiB cheap to
    // make.
    const auto big = [&](const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return f.fileName();
    };
    // Each size makes one file, named f0, f1 and so on. The source matters for the wording: a
    // single file refused from the picker is named in the notice, while a drop gets one general
    // sentence.
    struct Case {
        const char *what;
        attachmentintake::Source source;
        std::optional<qint64> maxSize;
        std::optional<qint64> maxCount;
        QList<qint64> sizes;
        int added;
        QStringList notices;
    };
    // A size limit of 0 or less, or above 100 MiB, ends as 100 MiB. The limit itself is allowed:
    // 10 MiB passes and one byte more is refused. With a count limit of 3, five files give three
    // attachments and a single notice.
    const Case cases[] = {
        {"a size limit of 0 means the cap", attachmentintake::Source::drop, 0, std::nullopt, {100 * MiB, 100 * MiB + 1}, 1,
         {"Некоторые файлы превышают максимально допустимый размер (100 МБ)."}},
        {"a negative limit too", attachmentintake::Source::picker, -1, std::nullopt, {100 * MiB + 1}, 0,
         {"Файл f0 слишком велик. Максимальный размер: 100 МБ"}},
        {"a larger limit is capped", attachmentintake::Source::picker, 200 * MiB, std::nullopt, {100 * MiB + 1}, 0,
         {"Файл f0 слишком велик. Максимальный размер: 100 МБ"}},
        {"a smaller limit holds", attachmentintake::Source::drop, 10 * MiB, std::nullopt, {10 * MiB, 10 * MiB + 1}, 1,
         {"Некоторые файлы превышают максимально допустимый размер (10 МБ)."}},
        {"count limit from a drop", attachmentintake::Source::drop, std::nullopt, 3, {1, 1, 1, 1, 1}, 3,
         {"Максимум 3 вложений в одном сообщении."}},
        {"count limit 0", attachmentintake::Source::picker, std::nullopt, 0, {1}, 0,
         {"Вложения отключены в этом пространстве."}},
    };
    for (const Case &c : cases) {
        // Attachments left from the row before would use up this row's count limit and spoil its
        // total.
        provider.clear();
        QStringList paths;
        for (int i = 0; i < c.sizes.size(); ++i) paths << big(QString("f%1").arg(i), c.sizes[i]);
        const QStringList notices = attachmentintake::addFiles(
            provider, {"c1", QString("s1"), c.maxSize, c.maxCount}, paths, c.source);
        EXPECT_EQ(provider.count(), c.added) << c.what;
        EXPECT_EQ(notices, c.notices) << c.what;
    }
    // Without a known number the notice falls back to a sentence that names none.
    EXPECT_EQ(attachmentintake::limitNotice(std::nullopt), "Достигнут лимит вложений для этого пространства.");
}

// A picture's tile follows its shape within bounds; how the picture fills the tile follows how far
// its own shape is from the tile's.
TEST(AttachmentTiles, APictureFillsItsTileByHowFarItsShapeIsFromTheTiles) {
    using Fit = AttachmentListModel::PictureFit;
    struct Case {
        const char *what;
        std::optional<int> width, height;
        int tileWidth;
        Fit fit;
    };
    // The rows fit a tile 80 high whose width follows the picture's shape between 72 and 220: 2:1
    // gives 160, and 3:1 would give 240 and is cut to 220. The fit then depends on the ratio
    // between the two shapes. For 10 by 1000 that is 0.01 against 72/80 = 0.9, about 90 times
    // apart, so the picture is shown whole.
    const Case cases[] = {
        {"2:1 gets a 160 tile and covers it", 2000, 1000, 160, {"cover", 1.0}},
        {"very tall: the narrowest tile, letter-boxed", 10, 1000, 72, {"contain", 1.0}},
        {"unknown size: a square that covers", std::nullopt, std::nullopt, 80, {"cover", 1.0}},
        // 3:1 against the widest tile (2.75): 1.09, a near fit, enlarged by that much.
        {"just wider than the widest tile", 300, 100, 220, {"nudge", 3.0 / 2.75}},
        // 4:1 against 2.75: 1.45, covers.
        {"well wider than the widest tile", 400, 100, 220, {"cover", 1.0}},
        // 6:1 against 2.75: 2.18, letter-boxed.
        {"far wider", 600, 100, 220, {"contain", 1.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AttachmentListModel::imageTileWidth(c.width, c.height), c.tileWidth);
        const Fit fit = AttachmentListModel::pictureFit(c.width, c.height);
        EXPECT_EQ(fit.mode, c.fit.mode);
        // Compared with a tolerance because 3.0 / 2.75 has no exact binary value.
        EXPECT_NEAR(fit.scale, c.fit.scale, 1e-9);
    }
}

// The pickers and the camera ask first: with no slot free they stay shut and the limit's notice
// shows, instead of a dialog whose files could not join.
TEST_F(AttachmentProviderTest, NoPickerOpensWhenTheLimitLeavesNoRoom) {
    struct Case {
        const char *what;
        std::optional<qint64> maxCount;
        int pending;
        std::optional<QString> refusal;
    };
    // The check compares the attachments already present with the limit: 1 of 2 leaves a slot, 2
    // of 2 does not. A limit of 0 has a text of its own, because attachments are then switched off
    // and not used up.
    const Case cases[] = {
        {"no limit", std::nullopt, 3, std::nullopt},
        {"a slot free", 2, 1, std::nullopt},
        {"full", 2, 2, QString("Максимум 2 вложений в одном сообщении.")},
        {"attachments off", 0, 0, QString("Вложения отключены в этом пространстве.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        provider.clear();
        // Lifts the provider's own limit, so that the pending files can be added and the limit in
        // the context is the one under test.
        provider.updateMaxAttachments(std::nullopt);
        for (int i = 0; i < c.pending; ++i) provider.addAttachment(request(file(QString("p%1.txt").arg(i))));
        const attachmentintake::Context context{"c1", QString("s1"), std::nullopt, c.maxCount};
        EXPECT_EQ(attachmentintake::refusalBeforePicking(provider, context), c.refusal);
        // Asking is free of side effects: the attachments are the same afterwards.
        EXPECT_EQ(provider.count(), c.pending);
    }
}

// A pasted picture is written to a file of its own that only this user can read, named for the
// message, and removed once the attachment is done with it.
TEST_F(AttachmentProviderTest, APastedPictureUsesAPrivateFileThatGoesAfterUse) {
    // The upload is held so that the temporary file is still in use while its name, folder and
    // permissions are examined.
    files.held["put"] = true;
    QMimeData clipboard;
    clipboard.setData("image/png", filledImage(QSize(8, 6), Qt::blue));
    const auto picture = attachmentintake::clipboardPicture(&clipboard);
    ASSERT_TRUE(picture.has_value());
    // A fixed time makes the shown name predictable: its milliseconds, 1700000000123, become
    // paste_1700000000123.png.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_TRUE(attachmentintake::addPastedPicture(provider, {"c1", QString("s1"), std::nullopt, std::nullopt}, *picture,
                                                   now, dir.path())
                    .isEmpty());
    ASSERT_EQ(provider.count(), 1);
    const PendingAttachment pasted = provider.attachments()[0];
    EXPECT_EQ(pasted.fileName, "paste_1700000000123.png");
    EXPECT_EQ(pasted.mimeType, "image/png");
    EXPECT_EQ(pasted.width, 8);
    const QFileInfo info(pasted.localPath);
    EXPECT_EQ(info.dir().path(), QDir(dir.path()).path());
    EXPECT_NE(info.fileName(), "paste_1700000000123.png") << "a name nobody can guess in advance";
    // The mask picks out three permission bits, and 0 means that none of them is set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);

    // Removed while uploading: the file stays until the upload has read it.
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    // The attachment leaves the list at once, but its file is deleted later, when the held
    // transfer has ended. Deleting it here would take the data away from a running upload.
    provider.removeAttachment(pasted.id);
    EXPECT_TRUE(info.exists());
    files.held["put"] = false;
    files.release("put");
    ASSERT_TRUE(spinUntil([&] { return !QFileInfo::exists(pasted.localPath); }));

    QMimeData text;
    text.setText("just words");
    // A clipboard with text alone yields no picture, so the caller can go on to treat it as
    // ordinary text.
    EXPECT_FALSE(attachmentintake::clipboardPicture(&text).has_value());
    // Bytes that cannot be read as a picture add nothing and give no notice.
    EXPECT_TRUE(attachmentintake::addPastedPicture(provider, {"c1", QString("s1"), std::nullopt, std::nullopt},
                                                   "not a picture", now, dir.path())
                    .isEmpty());
    EXPECT_EQ(provider.count(), 0);
}

// ---- edited pictures ------------------------------------------------------------------------------

// Edited bytes take the picture's place: the old upload is cancelled and never heard from again, and
// the new bytes go out from memory under the same id, whatever became of the file.
TEST_F(AttachmentProviderTest, EditedBytesReplaceThePictureAndUploadFromMemory) {
    files.held["put"] = true;
    auto picture = request(file("photo.png", filledImage(QSize(40, 20), Qt::red)), "image/png");
    picture.width = 40;
    picture.height = 20;
    ASSERT_TRUE(provider.addAttachment(picture));
    // A second attachment behind the picture, to show that the replacement stays in its row and is
    // not moved to the end.
    provider.addAttachment(request(file("after.txt")));
    ASSERT_TRUE(spinUntil([&] { return files.waiting("put") == 1; }));
    const PendingAttachment before = provider.attachments()[0];
    // The old upload already has its file id here, so the test can later tell its outcome from
    // that of the new one.
    ASSERT_EQ(before.fileId, QString("f1"));

    QList<int> changedRoles;
    // Connected before the replacement, because a view redraws only the roles that the model
    // announces.
    QObject::connect(provider.model(), &QAbstractItemModel::dataChanged, [&](auto, auto, const QList<int> &roles) {
        changedRoles += roles;
    });
    // Differs from the original in type, shape and size, so each field that was not updated would
    // show. The tile changes too: 2:1 gives a width of 160, while 10 by 30 falls to the narrowest,
    // 72.
    const QByteArray edited = filledImage(QSize(10, 30), Qt::blue, "JPEG");
    ASSERT_TRUE(provider.replaceAttachmentBytes(
        before.id, {"c1", QString("s1"), edited, "edited_5_photo.jpg", "image/jpeg", 10, 30, std::nullopt}));
    // With the original gone from disk, the new upload can succeed only from the bytes held in
    // memory.
    QFile::remove(before.localPath);

    const PendingAttachment replaced = provider.attachments()[0];
    EXPECT_EQ(replaced.id, before.id);
    EXPECT_EQ(replaced.localPath, before.localPath);
    EXPECT_EQ(replaced.fileName, "edited_5_photo.jpg");
    EXPECT_EQ(replaced.mimeType, "image/jpeg");
    EXPECT_EQ(replaced.fileSize, edited.size());
    EXPECT_EQ(replaced.width, 10);
    // The replacement starts over: it is reserving again, and the old file id is dropped so that
    // no message can carry it.
    EXPECT_EQ(replaced.status, AttachmentUploadStatus::reserving);
    EXPECT_FALSE(replaced.fileId.has_value());
    EXPECT_EQ(provider.attachments()[1].fileName, "after.txt") << "the picture keeps its place";
    EXPECT_TRUE(changedRoles.contains(AttachmentListModel::TileWidthRole)) << "the tile follows the new shape";
    EXPECT_TRUE(changedRoles.contains(AttachmentListModel::EditedPreviewRole));
    const QModelIndex row = provider.model()->index(0);
    EXPECT_TRUE(row.data(AttachmentListModel::IsEditedRole).toBool());
    const QImage preview = row.data(AttachmentListModel::EditedPreviewRole).value<QImage>();
    EXPECT_EQ(preview.size(), QSize(10, 30)) << "a small picture is shown as it is";

    // The old transfer may still be waiting next to newer ones. Each is released in turn, with the
    // event loop run in between, so a late result of the old upload gets its chance to do harm
    // before the checks.
    files.held["put"] = false;
    while (files.release("put")) pumpEvents();
    ASSERT_TRUE(spinUntil([&] { return provider.attachments()[0].status == AttachmentUploadStatus::uploaded; }));
    const PendingAttachment done = provider.attachments()[0];
    EXPECT_NE(done.fileId, QString("f1")) << "the old upload's outcome never reaches the picture";
    // The repository records sizes by file id, which ties the edited bytes to the id the
    // attachment now holds.
    EXPECT_EQ(files.putSizes.value(*done.fileId), edited.size()) << "the edited bytes went out, from memory";
    EXPECT_TRUE(files.log.contains("reserve edited_5_photo.jpg")) << files.log.join(", ").toStdString();
    const auto ready = provider.readyFiles();
    EXPECT_EQ(ready->files[0].fileName, "edited_5_photo.jpg");
    EXPECT_EQ(ready->files[0].height, std::optional<qint64>(30));
    // An unknown id is answered with false.
    EXPECT_FALSE(provider.replaceAttachmentBytes("no-such-id", {"c1", std::nullopt, edited, "x.jpg", "image/jpeg"}));
}

// An earlier upload of the picture whose confirmation is still open would be confirmed in place of a
// new upload of the same attachment; after an edit that earlier file is the wrong picture.
TEST_F(AttachmentProviderTest, AnOpenConfirmationOfTheOldPictureDoesNotStandInForTheEditedOne) {
    // A timeout on "confirm" leaves an open confirmation for "f1", which the service keeps for
    // later use.
    files.failNext("confirm", TimeoutException::request("file.confirm_upload", 45s));
    provider.addAttachment(request(file("photo.png", filledImage(QSize(8, 8), Qt::red)), "image/png"));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"failed"}); }));
    ASSERT_EQ(uploads.pendingConfirmations().size(), 1);
    const QString id = provider.attachments()[0].id;
    const QByteArray edited = filledImage(QSize(8, 8), Qt::blue, "JPEG");
    provider.replaceAttachmentBytes(id, {"c1", QString("s1"), edited, "edited_1_photo.jpg", "image/jpeg", 8, 8, std::nullopt});
    // Replacing the bytes must drop that open confirmation at once. Otherwise the new upload would
    // end by confirming "f1", the picture from before the edit.
    EXPECT_TRUE(uploads.pendingConfirmations().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
    // "f2" shows that the edited picture got a reservation of its own.
    EXPECT_EQ(provider.attachments()[0].fileId, QString("f2"));
    EXPECT_EQ(files.putSizes.value("f2"), edited.size());
}

// A retry of an edited picture sends the edited bytes again, also when the original file is gone.
TEST_F(AttachmentProviderTest, ARetryOfAnEditedPictureSendsTheEditedBytes) {
    const QString path = file("photo.png", filledImage(QSize(8, 8), Qt::red));
    provider.addAttachment(request(path, "image/png"));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
    const QString id = provider.attachments()[0].id;
    const QByteArray edited = filledImage(QSize(8, 8), Qt::blue, "JPEG");
    // Set after the first upload has finished, so that the failure hits the upload of the edited
    // bytes.
    files.failNext("put", UnknownApiException("S3 upload failed with status 500"));
    provider.replaceAttachmentBytes(id, {"c1", QString("s1"), edited, "edited_1_photo.jpg", "image/jpeg", 8, 8, std::nullopt});
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"failed"}); }));
    // An unedited attachment could not be retried after this; an edited one can, because its bytes
    // stay in memory.
    QFile::remove(path);
    EXPECT_TRUE(provider.retryAttachment(id, "c1", QString("s1"), std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return statuses() == QStringList({"uploaded"}); }));
    // The size is looked up under the current file id, so it shows what the retry sent and not
    // what the first upload did.
    EXPECT_EQ(files.putSizes.value(*provider.attachments()[0].fileId), edited.size());
    EXPECT_EQ(provider.attachments()[0].fileSize, edited.size());
}
