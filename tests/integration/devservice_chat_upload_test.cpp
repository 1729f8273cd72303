// A chat file through the whole upload road against the devservice on loopback: the composer's upload
// queue reserves, PUTs and confirms the file while the message naming it is already out, the service
// tells the other member it is ready, and that member downloads the very bytes. The same with the
// sender's connection cut between the PUT and the confirmation: the confirmation goes out once the
// connection is back, and the file is still one file.
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"

#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "core/utils/completer.h"
#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/message_frame_decoder.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/message_repository_impl.h"
#include "data/services/file_upload_service.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"
#include "support/fake_auth_repository.h"
#include "support/memory_storage_repository.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// The sender's file repository, which can run something right after a PUT came back and before
// anything else (the confirmation) is asked of it.
class ChatUploadFilesWithAfterPut final : public FileRepository {
public:
    explicit ChatUploadFilesWithAfterPut(FileRepository &inner) : m_inner(inner) {}
    std::function<void()> afterPut;
    // Holds the upload after its PUT until released: the message naming the file goes out first, as
    // when the file takes longer to send than its message, however fast the loopback PUT is.
    std::optional<Completer<bool>> holdAfterPut;

    QCoro::Task<UploadUrlResult> getUploadUrl(QString fileName, qint64 fileSize, QString fileType, QString mimeType,
                                              std::optional<QString> spaceId, std::optional<QString> conversationId) override {
        return m_inner.getUploadUrl(fileName, fileSize, fileType, mimeType, spaceId, conversationId);
    }
    QCoro::Task<> uploadFileToUrlWithProgress(QString uploadUrl, UploadSource body, QString contentType,
                                              Progress onProgress) override {
        co_await m_inner.uploadFileToUrlWithProgress(uploadUrl, body, contentType, onProgress);
        if (holdAfterPut) {
            const Completer<bool> gate = *holdAfterPut;
            co_await gate.wait();
        }
        if (afterPut) std::exchange(afterPut, {})();
    }
    QCoro::Task<> uploadFileToUrl(QString uploadUrl, QByteArray bytes) override { return m_inner.uploadFileToUrl(uploadUrl, bytes); }
    QCoro::Task<QString> confirmUpload(QString fileId, QString fileName, qint64 fileSize, QString mimeType,
                                       std::optional<QString> fileType, std::optional<QString> spaceId) override {
        ++confirmations;
        return m_inner.confirmUpload(fileId, fileName, fileSize, mimeType, fileType, spaceId);
    }
    QCoro::Task<QString> getDownloadUrl(QString fileId) override { return m_inner.getDownloadUrl(fileId); }
    void forgetDownloadUrl(const QString &fileId) override { m_inner.forgetDownloadUrl(fileId); }
    QCoro::Task<QString> getLocalFilePath(QString fileId, qint64 recordedSize, Progress onProgress) override {
        return m_inner.getLocalFilePath(fileId, recordedSize, onProgress);
    }

    int confirmations = 0;

private:
    FileRepository &m_inner;
};

// One member's installation: its own connection, frames, messages, file cache and upload queue.
struct ChatUploadMember {
    ChatUploadMember(DevServiceFixture &f, const DevUser &user)
        : config(f.config),
          ws(config, bus, seq, f.clock),
          router(ws),
          decoder(f.clock),
          cache(std::make_shared<ApiLogger>(LogLevel::error), folder.path()),
          files(ws, config, logger, cache, f.clock),
          sender(files),
          messages(ws, config, logger, f.clock),
          useCase(sender, f.clock),
          uploads(useCase, sender, bus, storage, auth, f.clock, logger) {
        router.add(decoder);
        tokens = f.service.accounts().openSession(user, "test", "desktop", "test");
        auth.accessToken = tokens.accessToken;
        auth.validToken = true;
        QObject::connect(&decoder, &MessageFrameDecoder::attachmentUpdated,
                         [this](const AttachmentUpdatedFrame &frame) { updates.append(frame); });
        runTask(uploads.init());
        connect();
    }
    ~ChatUploadMember() { ws.disconnect(); }

    void connect() { runTask(ws.connect(config.wsUrl, tokens.accessToken)); }

    ApiConfig config;
    EventBus bus;
    MemoryStorageRepository storage;
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    WebSocketClientImpl ws;
    FrameRouter router;
    MessageFrameDecoder decoder;
    QTemporaryDir folder;
    FileCacheService cache;
    FileRepositoryImpl files;
    ChatUploadFilesWithAfterPut sender;
    MessageRepositoryImpl messages;
    FakeAuthRepository auth;
    UploadChatFileUseCase useCase;
    FileUploadService uploads;
    IssuedTokens tokens;
    QList<AttachmentUpdatedFrame> updates;
};

struct DevServiceChatUploadTest : DevServiceFixture {
    DevUser &userA = newVerifiedUser(service, "alice");
    DevUser &userB = newVerifiedUser(service, "bob");
    QString space = shareASpace(userA.id, {userB.id});
    QString channel = service.stores()
                          .get<ConversationStore>()
                          .list(userA.id, {{"space_id", space}})
                          .payload.value("conversations")
                          .toArray()
                          .first()["conversation_id"]
                          .toString();
    // Not a multiple of the PUT's slices, and not text, so a cut or a re-encoding shows.
    const QByteArray bytes = [] {
        QByteArray b;
        for (int i = 0; i < 200001; ++i) b.append(char((i * 7919) % 251));
        return b;
    }();

    struct Outcome {
        QString fileId;
        QList<FileUploadProgress> events;
    };

    // Starts the upload and, once it is reserved, sends the message that names the file (as the
    // composer does: the message goes out with the file still uploading).
    Outcome sendWithFile(ChatUploadMember &from) {
        Outcome out;
        from.sender.holdAfterPut = Completer<bool>();
        UploadProgressStream *stream = from.uploads.startUpload(
            {"att-1", channel, space, UploadSource(bytes), "data.bin", std::nullopt, "application/octet-stream"});
        QPointer<UploadProgressStream> open(stream);
        QObject::connect(stream, &UploadProgressStream::progressed, [&](const FileUploadProgress &e) { out.events.append(e); });
        EXPECT_TRUE(spinUntil([&] { return !out.events.isEmpty(); }));
        out.fileId = out.events.first().fileId.value_or(QString());
        FileAttachment file;
        file.fileId = out.fileId;
        file.fileName = "data.bin";
        file.mimeType = "application/octet-stream";
        file.fileSize = bytes.size();
        file.fileType = "file";
        file.status = FileAttachmentStatus::uploading;
        runTask(from.messages.sendMessage(channel, "файл", OutgoingMessage{{OutgoingAttachment::of(file)}, {}, std::nullopt}));
        from.sender.holdAfterPut->complete(true);
        EXPECT_TRUE(spinUntil([&] { return !open; })) << "the upload task ends";
        return out;
    }

    void expectTheOtherDownloadsTheSameBytes(ChatUploadMember &other, const QString &fileId) {
        ASSERT_TRUE(spinUntil([&] { return !other.updates.isEmpty(); })) << "the ready push reaches the other member";
        EXPECT_EQ(other.updates.first().fileId, fileId);
        EXPECT_EQ(other.updates.first().status, FileAttachmentStatus::ready);
        const QString path = runTask(other.files.getLocalFilePath(fileId, bytes.size()));
        QFile downloaded(path);
        ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(downloaded.readAll(), bytes);
        const QJsonArray listed = payloadOf(request(other.ws, "message.list", QJsonObject{{"conversation_id", channel}}))
                                      ["messages"][0]["attachments"]
                                          .toArray();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0]["status"].toString(), "ready");
    }
};

} // namespace

TEST_F(DevServiceChatUploadTest, TheOtherMemberGetsTheReadyPushAndDownloadsTheSameBytes) {
    ChatUploadMember alice(*this, userA);
    ChatUploadMember bob(*this, userB);
    ASSERT_TRUE(alice.ws.isConnected() && bob.ws.isConnected());

    const Outcome sent = sendWithFile(alice);
    ASSERT_FALSE(sent.fileId.isEmpty());
    ASSERT_FALSE(sent.events.isEmpty());
    EXPECT_TRUE(sent.events.last().done);
    EXPECT_FALSE(sent.events.last().failed);
    EXPECT_EQ(alice.sender.confirmations, 1);
    EXPECT_TRUE(alice.uploads.pendingConfirmations().isEmpty());
    expectTheOtherDownloadsTheSameBytes(bob, sent.fileId);
}

TEST_F(DevServiceChatUploadTest, AConfirmationLostToACutConnectionGoesOutAfterTheReconnect) {
    ChatUploadMember alice(*this, userA);
    ChatUploadMember bob(*this, userB);
    ASSERT_TRUE(alice.ws.isConnected() && bob.ws.isConnected());
    alice.sender.afterPut = [&] { service.startOutage(userA.id); };

    const Outcome sent = sendWithFile(alice);
    ASSERT_FALSE(sent.fileId.isEmpty());
    ASSERT_FALSE(sent.events.isEmpty());
    EXPECT_TRUE(sent.events.last().failed) << "the confirmation could not go out";
    ASSERT_EQ(alice.uploads.pendingConfirmations().size(), 1);
    EXPECT_EQ(alice.uploads.pendingConfirmations().first().fileId, sent.fileId);
    EXPECT_TRUE(bob.updates.isEmpty()) << "nothing is ready before the confirmation";

    service.endOutage();
    alice.connect();
    ASSERT_TRUE(alice.ws.isConnected());
    ASSERT_TRUE(spinUntil([&] { return alice.uploads.pendingConfirmations().isEmpty(); }));
    expectTheOtherDownloadsTheSameBytes(bob, sent.fileId);
    QDir stored(QFileInfo(service.files().pathOf(sent.fileId)).absolutePath());
    EXPECT_EQ(stored.entryList(QDir::Files).size(), 1) << "one file, sent once";
}
