/*
 * Exercises file transfers over two channels: a fake websocket client hands out addresses and
 * confirms uploads, and a fake HTTP server receives or serves the bytes. An upload reserves an
 * address, PUTs the body there and confirms it; a download asks for an address, fetches it and
 * stores the result in a cache folder. Repository methods throw on failure, while the avatar use
 * case built on them returns a result. Address expiry and stalled transfers are driven by a manual
 * clock, so tests must let pending events run between moving it and checking the outcome. The
 * closing tests check that a broken or cut copy is fetched again rather than handed out.
 */
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/services/file_cache_service.h"
#include "data/repositories/file_repository_impl.h"
#include "domain/use_cases/files/upload_avatar_use_case.h"

#include "async_helpers.h"
#include "fake_http_server.h"
#include "fake_websocket_client.h"
#include "image_bytes.h"
#include "loopback_files.h"
#include "manual_clock.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Scripts an upload that succeeds from end to end; a test replaces just the reply or route it
// wants to go wrong. The client and logger stand above the repository because it is constructed
// from them.
struct FileRepositoryTest : ::testing::Test {
    void SetUp() override {
        // The last field says whether the answer declares its body's length; a download test turns
        // it off to see what happens to progress.
        http.route("PUT", "/upload/f1", {200, {}, {}, true});
        // The address points back at the fake HTTP server, which ties the two channels together:
        // the URL taken from this reply is where the PUT must arrive.
        client.replyWith("file.get_upload_url", QJsonObject{{"upload_url", http.url("/upload/f1").toString()},
                                                            {"file_id", "f1"}, {"expires_at", 1900000000}});
        // The confirmed id differs from the reserved "f1" on purpose, so a test can tell which of
        // the two a caller was given.
        client.replyWith("file.confirm_upload", QJsonObject{{"success", true}, {"file_id", "f1-confirmed"}});
    }
    FakeWebSocketClient client;
    FakeHttpServer http;
    ApiLogger logger{LogLevel::error};
    FileRepositoryImpl repository{client, ApiConfig{}, logger};
};

// Runs the task to its end and turns an API exception into its kind and message, so failures can
// be compared as plain values. A success yields "none", which no test expects, and the task's own
// value is dropped, so T may be void. An exception of another family is not caught and fails the
// test.
template <typename T>
std::pair<QString, QString> fileFailureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const ApiException &e) {
        return {e.kindName(), e.message()};
    }
    return {"none", ""};
}

} // namespace

// The space and conversation go into the payload when they are given, and a chat file is refused
// without them before anything is sent.
TEST_F(FileRepositoryTest, ReservationPayloadAndChatContext) {
    runTask(repository.getUploadUrl("a.png", 10, "avatar", "image/png", std::nullopt));
    runTask(repository.getUploadUrl("b.txt", 3, "chat_file", "text/plain", QString("s1"), QString("c1")));
    const auto sent = client.requestsOf("file.get_upload_url");
    ASSERT_EQ(sent.size(), 2);
    // keys() returns the names sorted, so the expected list is alphabetical. Comparing the full
    // list shows that an avatar reservation carries no space or conversation key, not even a null
    // one.
    EXPECT_EQ(sent[0].payload->keys(), QStringList({"file_name", "file_size", "file_type", "mime_type"}));
    EXPECT_EQ(sent[0].timeout, 5s);
    EXPECT_EQ(sent[1].payload->value("conversation_id").toString(), "c1");
    EXPECT_EQ(sent[1].payload->value("space_id").toString(), "s1");
    EXPECT_EQ(fileFailureOf(repository.getUploadUrl("c.txt", 1, "chat_file", "text/plain", QString("s1"), QString(""))),
              std::make_pair(QString("ValidationException"),
                             QString("Контекст чата (space_id/conversation_id) обязателен для загрузки файлов")));
    // Still the two requests from above: the refused call did not reach the client.
    EXPECT_EQ(client.count("file.get_upload_url"), 2);
}

TEST_F(FileRepositoryTest, ReservationRepliesThatFail) {
    // Address and id are there but "expires_at" is missing, and an incomplete reservation is
    // refused as a whole.
    client.replyWith("file.get_upload_url", QJsonObject{{"upload_url", "https://x"}, {"file_id", "f1"}});
    EXPECT_EQ(fileFailureOf(repository.getUploadUrl("a.png", 1, "avatar", "image/png", {})).second,
              "Backend failed to provide upload details");
    // When the reply brings its own error text, that text is passed on instead of the general one
    // about missing details.
    client.replyWith("file.get_upload_url", QJsonObject{{"error", "quota exceeded"}});
    EXPECT_EQ(fileFailureOf(repository.getUploadUrl("a.png", 1, "avatar", "image/png", {})).second, "quota exceeded");
    client.setHandler("file.get_upload_url", [](const auto &) { return QJsonObject{{"type", "file.get_upload_url.response"}}; });
    EXPECT_EQ(fileFailureOf(repository.getUploadUrl("a.png", 1, "avatar", "image/png", {})).second,
              "Empty response from file.get_upload_url");
    // All three keys are present, so the check for missing details passes; the number in place of
    // the address is found when the value is read, which gives the prefixed message.
    client.replyWith("file.get_upload_url", QJsonObject{{"upload_url", 7}, {"file_id", "f"}, {"expires_at", 1}});
    EXPECT_TRUE(fileFailureOf(repository.getUploadUrl("a.png", 1, "avatar", "image/png", {})).second.startsWith(
        "Failed to get upload URL: "));
}

// The reply's code decides the exception kind, and for three codes a fixed text replaces the
// server's message. Every row sends the same "slow down", so it is plain which codes let the
// server's words through. A code that is not known keeps them under UnknownApiException.
TEST_F(FileRepositoryTest, ErrorCodesOfErrorReplies) {
    struct Case {
        const char *code;
        const char *kind;
        const char *message;
    };
    const Case cases[] = {
        {"rate_limit_exceeded", "RateLimitException", "slow down"},
        {"file_too_large", "ValidationException", "slow down"},
        {"invalid_file_type", "ValidationException", "slow down"},
        {"invalid_magic_bytes", "ValidationException", "Файл не соответствует указанному типу. Попробуйте другой файл."},
        {"upload_expired", "ValidationException", "Время загрузки истекло. Попробуйте снова."},
        {"access_denied", "ValidationException", "Нет доступа к файлу."},
        {"other", "UnknownApiException", "slow down"},
    };
    for (const Case &c : cases) {
        // The handler refers to the current row, so it is valid just for this pass of the loop;
        // the next pass, or the line after the loop, replaces it before another request is made.
        client.setHandler("file.confirm_upload", [&](const auto &) {
            return QJsonObject{{"type", "error"}, {"payload", QJsonObject{{"code", c.code}, {"message", "slow down"}}}};
        });
        EXPECT_EQ(fileFailureOf(repository.confirmUpload("f1", "a.png", 1, "image/png")),
                  std::make_pair(QString(c.kind), QString(c.message)))
            << c.code;
    }
    // An error message without a payload has neither code nor text, so a fixed fallback is used.
    client.setHandler("file.confirm_upload", [](const auto &) { return QJsonObject{{"type", "error"}}; });
    EXPECT_EQ(fileFailureOf(repository.confirmUpload("f1", "a.png", 1, "image/png")).second, "Confirm error");
}

TEST_F(FileRepositoryTest, ConfirmationNeedsSuccessAndFallsBackToTheGivenId) {
    // Success without a file id: the id passed in by the caller is returned instead.
    client.replyWith("file.confirm_upload", QJsonObject{{"success", true}});
    EXPECT_EQ(runTask(repository.confirmUpload("f1", "a.png", 1, "image/png", QString("avatar"), QString(""))), "f1");
    // The file type was given and is sent. The space id was given but empty, and its key is left
    // out rather than sent without a value.
    EXPECT_EQ(client.requestsOf("file.confirm_upload")[0].payload->keys(),
              QStringList({"file_id", "file_name", "file_size", "file_type", "mime_type"}));
    // A reply that does not mention success counts as a refusal; confirmation is never assumed.
    client.replyWith("file.confirm_upload", QJsonObject{});
    EXPECT_EQ(fileFailureOf(repository.confirmUpload("f1", "a.png", 1, "image/png")).second,
              "File confirmation returned success=false");
}

TEST_F(FileRepositoryTest, PutNeedsExactly200AndSendsTypeAndLength) {
    // 201 and 204 are successes in HTTP terms, yet they are refused just like 403, because the
    // upload accepts 200 alone.
    for (const int status : {201, 204, 403}) {
        http.route("PUT", "/upload/x", {status, {}, {}, true});
        EXPECT_EQ(fileFailureOf(repository.uploadFileToUrl(http.url("/upload/x").toString(), "png")).second,
                  QString("S3 upload failed with status %1").arg(status));
    }
    // No content type is passed here, so the header check below covers the default, image/png. The
    // expected length of 9 is the byte count of "png-bytes".
    runTask(repository.uploadFileToUrl(http.url("/upload/f1").toString(), "png-bytes"));
    const auto put = http.requestsTo("/upload/f1").last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("content-type"), "image/png");
    EXPECT_EQ(put.header("content-length"), "9");
    EXPECT_EQ(put.body, "png-bytes");
}

// The body goes out in slices of 65536 bytes, and the fraction reported before each one already
// includes it. For 65537 bytes the first report is 65536/65537 and the second, for the single byte
// left, is 1.0. An empty body has no slice and so no report, which also avoids dividing by zero.
TEST_F(FileRepositoryTest, ProgressIsReportedPerSliceBeforeItIsSent) {
    struct Case {
        qsizetype size;
        QList<double> reports;
    };
    const Case cases[] = {
        {0, {}},
        {65536, {1.0}},
        {65537, {65536.0 / 65537.0, 1.0}},
        {3 * 65536, {1.0 / 3, 2.0 / 3, 1.0}},
    };
    for (const Case &c : cases) {
        QList<double> reports;
        const QByteArray body(c.size, 'x');
        runTask(repository.uploadFileToUrlWithProgress(http.url("/upload/f1").toString(), body, "text/plain",
                                                       [&](double f) { reports.append(f); }));
        // Must stop the test on a mismatch, because the next line indexes both lists with the same
        // counter.
        ASSERT_EQ(reports.size(), c.reports.size()) << c.size;
        for (int i = 0; i < reports.size(); ++i) EXPECT_DOUBLE_EQ(reports[i], c.reports[i]) << c.size;
        EXPECT_EQ(http.requestsTo("/upload/f1").last().body.size(), c.size);
    }
}

TEST_F(FileRepositoryTest, ARefusedConnectionIsANetworkFailure) {
    // Listening briefly makes the system pick a free port; once the server is closed, connecting
    // there is refused at once instead of waiting for a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    const auto [kind, message] = fileFailureOf(repository.uploadFileToUrl(QString("http://127.0.0.1:%1/x").arg(port), "x"));
    EXPECT_EQ(kind, "NetworkException");
    EXPECT_TRUE(message.startsWith("Network error during upload: ")) << message.toStdString();
}

// A file several times the socket's write-ahead goes out whole from disk, to the address exactly as
// the reservation gave it (a signed query must reach the storage byte for byte).
TEST_F(FileRepositoryTest, AFileLargerThanTheWriteAheadArrivesWholeAtItsSignedAddress) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bin");
    QByteArray content;
    // The bytes repeat every 256 positions, and the i / 4096 term shifts that pattern with each 4
    // KiB block. Neighbouring upload slices therefore differ, and one that is lost, doubled or
    // swapped with the next shows up in the comparison.
    for (int i = 0; i < 3 * 1024 * 1024 + 12345; ++i) content.append(char(i * 7 + i / 4096));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    http.route("PUT", "/bucket/a b", {200, {}, {}, true});
    QUrl address = http.url("/bucket/a b");
    // StrictMode keeps "%2F" as written, and FullyEncoded below passes it on in that form.
    // Decoding and encoding again could yield a plain slash, a different query from the one that
    // was signed.
    address.setQuery(QStringLiteral("X-Amz-Credential=k%2F2026&X-Amz-Signature=ab12"), QUrl::StrictMode);
    int reports = 0;
    runTask(repository.uploadFileToUrlWithProgress(address.toString(QUrl::FullyEncoded), UploadSource::fromFile(path),
                                                   "application/octet-stream", [&](double) { ++reports; }),
            20000);
    const auto put = http.requestsTo("/bucket/a b").last();
    EXPECT_EQ(put.body.size(), content.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, about 3 MB each, on a
    // mismatch.
    EXPECT_TRUE(put.body == content);
    EXPECT_EQ(put.query.queryItemValue("X-Amz-Credential", QUrl::FullyDecoded), "k/2026");
    EXPECT_EQ(put.query.queryItemValue("X-Amz-Signature"), "ab12");
    EXPECT_EQ(put.header("content-length"), QByteArray::number(content.size()));
    // Rounds up to whole slices: 3158073 bytes are 48 full slices and a remainder, so 49 reports.
    EXPECT_EQ(reports, (content.size() + 65535) / 65536);
}

// One call reserves, PUTs and confirms, and the caller gets the id from the confirmation, not the
// reserved one. The three bytes "png" are no real picture, and they still go out as image/png.
TEST_F(FileRepositoryTest, AvatarUploadRunsTheThreeStepsAsPng) {
    UploadAvatarUseCase upload(repository);
    const auto result = runTask(upload.execute("png", "avatar_cropped.png"));
    ASSERT_TRUE(result.isSuccess()) << result.toString().toStdString();
    EXPECT_EQ(result.value(), "f1-confirmed");
    const auto reserve = *client.requestsOf("file.get_upload_url")[0].payload;
    EXPECT_EQ(reserve.value("file_type").toString(), "avatar");
    EXPECT_EQ(reserve.value("mime_type").toString(), "image/png");
    EXPECT_EQ(http.requestsTo("/upload/f1").size(), 1);
    const auto confirm = *client.requestsOf("file.confirm_upload")[0].payload;
    EXPECT_EQ(confirm.value("file_type").toString(), "avatar");
    // A personal avatar belongs to no space, so the key is absent; the space avatar below must
    // carry it.
    EXPECT_FALSE(confirm.contains("space_id"));

    const auto space = runTask(upload.uploadAvatar("png", "space_avatar.png", "space_avatar", QString("s9")));
    ASSERT_TRUE(space.isSuccess());
    // Index 1, because the client still holds the confirmation of the first upload at index 0.
    EXPECT_EQ(client.requestsOf("file.confirm_upload")[1].payload->value("space_id").toString(), "s9");
}

// The content type is what the picture is, whatever its name says.
TEST_F(FileRepositoryTest, AvatarIsSentAsItsRealType) {
    UploadAvatarUseCase upload(repository);
    struct Case {
        QByteArray bytes;
        const char *name;
        const char *type;
    };
    // The type is taken from the leading bytes: a JPEG named avatar.png goes out as image/jpeg,
    // and the GIF signature is enough without a complete image behind it. The JPEG is drawn in a
    // format without alpha, which JPEG cannot store.
    const Case cases[] = {
        {filledImage(QSize(2, 2), Qt::red, "PNG"), "avatar.png", "image/png"},
        {filledImage(QSize(2, 2), Qt::red, "JPEG", QImage::Format_RGB32), "avatar.png", "image/jpeg"},
        {QByteArray("GIF89a...."), "space.png", "image/gif"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(runTask(upload.execute(c.bytes, c.name)).isSuccess()) << c.type;
        // The reservation, the PUT header and the confirmation must all name the same type, so the
        // three are checked together. last() picks this row's requests, since those of earlier
        // rows remain recorded.
        EXPECT_EQ(client.requestsOf("file.get_upload_url").last().payload->value("mime_type").toString(), c.type);
        EXPECT_EQ(http.requestsTo("/upload/f1").last().header("content-type"), QByteArray(c.type));
        EXPECT_EQ(client.requestsOf("file.confirm_upload").last().payload->value("mime_type").toString(), c.type);
    }
}

TEST_F(FileRepositoryTest, AvatarChecksComeBeforeAnyRequest) {
    UploadAvatarUseCase upload(repository);
    // The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes are accepted and one byte more is
    // refused.
    EXPECT_TRUE(runTask(upload.execute(QByteArray(5 * 1024 * 1024, 'x'), "a.png")).isSuccess());
    const auto tooLarge = runTask(upload.execute(QByteArray(5 * 1024 * 1024 + 1, 'x'), "a.png"));
    EXPECT_EQ(tooLarge.errorMessage(), "Размер аватара не может превышать 5 МБ");
    const auto noSpace = runTask(upload.execute("x", "space_avatar.png", "space_avatar", QString("")));
    EXPECT_EQ(noSpace.errorMessage(), "space_id обязателен для загрузки аватара пространства");
    // The single reservation belongs to the first upload. The oversized picture and the space
    // avatar without a space were both turned away before the socket was used.
    EXPECT_EQ(client.count("file.get_upload_url"), 1);

    // From here the reservation succeeds and the PUT is what fails, so the use case has to stop
    // between its second and third step.
    http.route("PUT", "/upload/f1", {500, {}, {}, true});
    const auto failedPut = runTask(upload.execute("x", "a.png"));
    EXPECT_EQ(failedPut.errorMessage(), "S3 upload failed with status 500");
    EXPECT_EQ(client.count("file.confirm_upload"), 1);  // nothing confirmed after the failed PUT
}

// The reservation's address is signed: a debug log shows it masked, never as it came.
TEST_F(FileRepositoryTest, TheSignedAddressReachesADebugLogOnlyMasked) {
    const ApiLogger debugLogger(LogLevel::debug);
    // A second repository on the same fake client, differing in its logger; the fixture's own one
    // logs at error level and would not print the reply.
    FileRepositoryImpl logged{client, ApiConfig{}, debugLogger};
    client.replyWith("file.get_upload_url",
                     QJsonObject{{"upload_url", "https://files.example/f1?X-Amz-Signature=SIG-123&X-Amz-Expires=900"},
                                 {"file_id", "f1"}, {"expires_at", 1900000000}});
    ::testing::internal::CaptureStdout();
    runTask(logged.getUploadUrl("a.png", 10, "avatar", "image/png", std::nullopt));
    // Ends the capture begun just before the call, so the text holds this one reservation's
    // output.
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    // Proves that the reply was logged at all; without it, the missing signature on the next line
    // would prove nothing.
    EXPECT_TRUE(out.contains("file.get_upload_url response: ")) << out.toStdString();
    EXPECT_FALSE(out.contains("SIG-123")) << out.toStdString();
    // Masking is limited to the sensitive value: the expiry stays readable in the same address.
    EXPECT_TRUE(out.contains("X-Amz-Expires=900")) << out.toStdString();
}

namespace {

// The marker keeps a file that cannot be opened apart from one that is there but empty.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Downloads go through a cache in a folder of their own and a clock the test moves.
struct FileDownloadTest : FileRepositoryTest {
    // The base set-up runs first so that the upload replies and routes exist here too.
    void SetUp() override {
        FileRepositoryTest::SetUp();
        // The address is built from the requested id, so different files get different routes.
        // expiresAt is read when the request comes in, which lets a test change the expiry later
        // without scripting the reply again.
        client.setHandler("file.get_download_url", [this](const FakeWebSocketClient::Request &r) {
            const QString id = r.payload->value("file_id").toString();
            return QJsonObject{{"type", "file.get_download_url.response"},
                               {"payload", QJsonObject{{"download_url", http.url("/get/" + id).toString()},
                                                       {"expires_at", expiresAt}}}};
        });
        http.route("GET", "/get/f1", {200, {}, body, true});
    }
    // Order matters below: the cache needs the folder, the repository needs the cache and the
    // clock, and expiresAt reads the clock. Members are destroyed in reverse, so the folder is
    // removed after everything that uses it.
    QTemporaryDir folder;
    FileCacheService cache{nullptr, folder.path()};
    ManualClock clock;
    // The inherited repository has neither this cache nor this clock, so download and stall tests
    // must go through this one.
    FileRepositoryImpl downloads{client, ApiConfig{}, logger, cache, clock};
    qint64 expiresAt = clock.now().toSecsSinceEpoch() + 3600;
    QByteArray body = QByteArray(200000, 'd');
};

} // namespace

// A storage that takes the body and never answers ends the upload as a network failure once nothing
// has moved for the stall time on the clock, not before.
TEST_F(FileDownloadTest, AnUnansweredPutFailsAfterTheStallTime) {
    // The server takes the request and gives no answer, so the PUT stays open until the repository
    // gives up.
    http.hold("PUT", "/upload/slow");
    Pending<void> put(downloads.uploadFileToUrlWithProgress(http.url("/upload/slow").toString(), QByteArray(100000, 'u'),
                                                            "text/plain", [](double) {}));
    // The clock may move only once the request has arrived in full; otherwise the wait would not
    // be the one for the storage's answer.
    ASSERT_TRUE(spinUntil([&] { return !http.requestsTo("/upload/slow").isEmpty(); }));
    clock.advance(FileRepositoryImpl::kTransferStallTimeout - 1s);
    // Moving the clock finishes nothing by itself. The event loop gets several turns so that a
    // timeout that fired too early would be seen.
    for (int i = 0; i < 20; ++i) pumpEvents();
    EXPECT_FALSE(put.done());
    // One second short plus two makes one second past the limit.
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return put.done(); }));
    try {
        // Rethrows what ended the task, so reaching the next line means that the upload succeeded.
        put.value();
        ADD_FAILURE() << "the stalled PUT succeeded";
    } catch (const NetworkException &e) {
        EXPECT_TRUE(e.message().startsWith("Network error during upload: ")) << e.message().toStdString();
    }
}

// The address expires 3600 s after the start, and 300 s of that are kept as a margin. After 3300 s
// exactly 300 s remain and the address is reused; one second later 299 s remain and a new one is
// requested.
TEST_F(FileDownloadTest, TheAddressIsReusedUntilFiveMinutesBeforeItsExpiry) {
    const QString first = runTask(downloads.getDownloadUrl("f1"));
    EXPECT_EQ(first, http.url("/get/f1").toString());
    EXPECT_EQ(client.requestsOf("file.get_download_url")[0].payload->keys(), QStringList({"file_id"}));
    clock.advance(3300s);  // exactly 300 s before the expiry: still good
    runTask(downloads.getDownloadUrl("f1"));
    EXPECT_EQ(client.count("file.get_download_url"), 1);
    clock.advance(1s);
    runTask(downloads.getDownloadUrl("f1"));
    EXPECT_EQ(client.count("file.get_download_url"), 2);

    // An address that is already inside the margin is asked for again at every call.
    expiresAt = clock.now().toSecsSinceEpoch() + 200;
    runTask(downloads.getDownloadUrl("f2"));
    runTask(downloads.getDownloadUrl("f2"));
    // Two requests for f1 and two for f2: an address with 200 s left is returned to the caller but
    // not reused.
    EXPECT_EQ(client.count("file.get_download_url"), 4);
}

TEST_F(FileDownloadTest, AddressRepliesThatFail) {
    struct Case {
        QJsonObject reply;
        const char *message;
    };
    // The rows run from an error with a known code, through an error with no payload and a reply
    // with no payload, to an address without its expiry. In the last one the reply's own error
    // text wins over the general message about missing details.
    const Case cases[] = {
        {{{"type", "error"}, {"payload", QJsonObject{{"code", "access_denied"}}}}, "Нет доступа к файлу."},
        {{{"type", "error"}}, "Download URL error"},
        {{{"type", "file.get_download_url.response"}}, "Empty response from file.get_download_url"},
        {{{"type", "r"}, {"payload", QJsonObject{{"download_url", "http://x"}}}}, "Backend failed to provide download details"},
        {{{"type", "r"}, {"payload", QJsonObject{{"expires_at", 5}, {"error", "gone"}}}}, "gone"},
    };
    for (const Case &c : cases) {
        client.setHandler("file.get_download_url", [&](const auto &) { return c.reply; });
        EXPECT_EQ(fileFailureOf(downloads.getDownloadUrl("f1")).second, QString(c.message)) << c.message;
    }
    // Both keys are present, so the failure comes from reading the address as text and gets the
    // prefix.
    client.setHandler("file.get_download_url", [](const auto &) {
        return QJsonObject{{"type", "r"}, {"payload", QJsonObject{{"download_url", 7}, {"expires_at", 5}}}};
    });
    EXPECT_TRUE(fileFailureOf(downloads.getDownloadUrl("f1")).second.startsWith("Failed to get download URL: "));
}

TEST_F(FileDownloadTest, ConcurrentCallersShareOneDownloadAndTheCacheAnswersLaterOnes) {
    // Holding the answer keeps the first download in flight, so the second caller certainly
    // arrives before it ends.
    http.hold("GET", "/get/f1");
    QList<double> early, late;
    Pending<QString> first(downloads.getLocalFilePath("f1", 0, [&](double f) { early.append(f); }));
    ASSERT_TRUE(spinUntil([&] { return http.heldCount() == 1; }));
    Pending<QString> second(downloads.getLocalFilePath("f1", 0, [&](double f) { late.append(f); }));
    // One held request, although two callers are waiting: the second joined the first one's
    // transfer.
    EXPECT_EQ(http.release("GET", "/get/f1"), 1);
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.value(), second.value());
    EXPECT_EQ(contentOf(first.value()), body);
    EXPECT_EQ(http.requestsTo("/get/f1").size(), 1);
    ASSERT_FALSE(early.isEmpty());
    EXPECT_EQ(early.last(), 1.0);
    // Every caller that joins gets its own final report, however late it came.
    EXPECT_EQ(late.last(), 1.0);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(early.begin(), early.end()));

    QList<double> cached;
    EXPECT_EQ(runTask(downloads.getLocalFilePath("f1", 0, [&](double f) { cached.append(f); })), first.value());
    // A cached file still reports 1.0 once, so a caller waiting for completion needs no special
    // case. The counts below show that neither the address nor the file was asked for again.
    EXPECT_EQ(cached, QList<double>{1.0});
    EXPECT_EQ(http.requestsTo("/get/f1").size(), 1);
    EXPECT_EQ(client.count("file.get_download_url"), 1);
}

// With neither a declared length nor a recorded size there is no total to divide by, so nothing is
// reported until the file is complete.
TEST_F(FileDownloadTest, WithoutADeclaredLengthOnlyTheFinalFractionIsReported) {
    http.route("GET", "/get/f1", {200, {}, body, false});
    QList<double> reports;
    runTask(downloads.getLocalFilePath("f1", 0, [&](double f) { reports.append(f); }));
    EXPECT_EQ(reports, QList<double>{1.0});
}

TEST_F(FileDownloadTest, AFailedDownloadLeavesNothingBehindAndTheNextCallStartsAfresh) {
    // The error page has a body of its own, which must not end up in the cache as if it were the
    // file.
    http.route("GET", "/get/f1", {404, {}, "nope", true});
    EXPECT_EQ(fileFailureOf(downloads.getLocalFilePath("f1", 0)).second, "Failed to download file: HTTP 404");
    EXPECT_EQ(QDir(folder.path() + "/file_cache").entryList(QDir::Files), QStringList());
    // The same repository is used again: the failed download must not stay registered as running,
    // or this call would join it and fail too.
    http.route("GET", "/get/f1", {200, {}, body, true});
    EXPECT_EQ(contentOf(runTask(downloads.getLocalFilePath("f1", 0))), body);
}

TEST_F(FileDownloadTest, OnlyWebAddressesAreFetched) {
    // The file exists and can be read, so the refusal can only come from the kind of address, not
    // from a missing file.
    QFile secret(folder.path() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private");
    secret.close();
    client.setHandler("file.get_download_url", [&](const auto &) {
        return QJsonObject{{"type", "r"},
                           {"payload", QJsonObject{{"download_url", QUrl::fromLocalFile(secret.fileName()).toString()},
                                                   {"expires_at", expiresAt}}}};
    });
    EXPECT_EQ(fileFailureOf(downloads.getLocalFilePath("f1", 0)).second, "Failed to download file: not a web address");
    EXPECT_FALSE(runTask(cache.getCachedFilePath("f1")).has_value());
}

namespace {

// A download that did not end whole never becomes the cached file, whatever the storage did.
class BrokenDownloadTest : public ::testing::TestWithParam<DownloadCase> {
protected:
    // Declared before the loopback set-up, which is built around it.
    ManualClock clock;
    LoopbackFiles loopback{clock};
};

// Called separately for the case table and inside the tests, so it has to give the same bytes each
// time: 300000 of them, running from a to z over and over.
QByteArray fileBody() {
    QByteArray body;
    for (int i = 0; i < 300000; ++i) body.append(char('a' + i % 26));
    return body;
}

} // namespace

// Each row scripts how the storage answers and whether that counts as whole. A whole answer must
// be cached and handed out; any other must fail, leave the cache folder empty and not stand in the
// way of the next request.
TEST_P(BrokenDownloadTest, OnlyAWholeAnswerIsCachedAndHandedOut) {
    const DownloadCase &c = GetParam();
    const QByteArray body = fileBody();
    loopback.serve("f1", c.response);
    QList<double> progress;
    Pending<QString> path(loopback.repository.getLocalFilePath("f1", c.recordedSize, [&](double f) { progress.append(f); }));
    if (c.stalls) {
        // Half the file is on disk when the storage goes quiet.
        ASSERT_TRUE(spinUntil([&] { return !progress.isEmpty() && progress.last() >= 0.49; }));
        // One second before the limit the download must still be waiting; the two seconds after
        // that take it past the limit.
        clock.advance(FileRepositoryImpl::kTransferStallTimeout - 1s);
        for (int i = 0; i < 20; ++i) pumpEvents();
        EXPECT_FALSE(path.done()) << "a slow answer is not a stalled one";
        clock.advance(2s);
    }
    ASSERT_TRUE(spinUntil([&] { return path.done(); }, 20000));
    if (c.whole) {
        EXPECT_EQ(contentOf(path.value()), body);
        EXPECT_EQ(loopback.cacheEntries(), QStringList{"f1"});
        EXPECT_EQ(progress.last(), 1.0);
        return;
    }
    EXPECT_TRUE(path.failed());
    // Waits rather than checking once, because the partial file may still be on its way out when
    // the task has already failed.
    ASSERT_TRUE(spinUntil([&] { return loopback.cacheEntries().isEmpty(); })) << loopback.cacheEntries().join(", ").toStdString();
    EXPECT_TRUE(progress.isEmpty() || progress.last() < 1.0) << "a failure never reports the whole file";

    // Nothing of it is handed out later: the next request fetches the file anew, whole this time.
    FakeHttpServer::Response whole{200, {}, body.left(std::min<qint64>(body.size(), c.recordedSize)), true};
    // The second answer is cut to the recorded size, since a row may record less than the full
    // body and the length has to agree with the record to be accepted.
    loopback.serve("f1", whole);
    const QString fetched = runTask(loopback.repository.getLocalFilePath("f1", c.recordedSize));
    EXPECT_EQ(contentOf(fetched), whole.body);
    // The broken attempt and the new one: the failure neither triggered a retry of its own nor
    // left anything to answer from.
    EXPECT_EQ(loopback.http.requestsTo("/files/f1").size(), 2);
}

// Each row becomes a test of its own, named after the row, so names must be unique and made of
// characters GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Storage, BrokenDownloadTest, ::testing::ValuesIn(downloadCases(fileBody())),
                         [](const auto &info) { return std::string(info.param.name); });

// A copy cut short by an earlier version of the client (which cached whatever arrived) is not
// handed out again: its size disagrees with the file's record.
TEST(FileCache, ACachedCopyOfAnotherSizeThanTheRecordIsFetchedAnew) {
    ManualClock clock;
    LoopbackFiles loopback{clock};
    const QByteArray body = fileBody();
    ASSERT_TRUE(QDir().mkpath(loopback.folder.filePath("file_cache")));
    // Written by hand to the path where the cache keeps file "f1", so the repository finds it like
    // a copy of its own.
    QFile partial(loopback.folder.filePath("file_cache/f1"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(body.left(1000));
    // Closing flushes the 1000 bytes to disk; the size on disk is what has to disagree with the
    // record.
    partial.close();
    loopback.serve("f1", {200, {}, body, true});

    // The record says 300000 bytes and the copy has 1000, so the cached file is passed over and
    // replaced by the full one.
    EXPECT_EQ(contentOf(runTask(loopback.repository.getLocalFilePath("f1", body.size()))), body);
    EXPECT_EQ(loopback.http.requestsTo("/files/f1").size(), 1);
    // Without a recorded size the cache answers as it always did.
    EXPECT_EQ(contentOf(runTask(loopback.repository.getLocalFilePath("f1", 0))), body);
    // The count stays at 1, so this answer came from the copy that the previous call stored.
    EXPECT_EQ(loopback.http.requestsTo("/files/f1").size(), 1);
}
