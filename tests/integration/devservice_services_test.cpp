// Profiles, uploads, presence, account deletion and the update feed of the devservice, through the
// client's own repositories and services where they exist, and raw HTTP where the point is what the
// service refuses.
#include "devservice_test_fixture.h"

#include "core/logging/api_logger.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/auth_token_store.h"
#include "data/repositories/file_repository_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "data/services/auth_token_refresher.h"
#include "data/services/updater/app_update_service.h"
#include "data/services/updater/update_installer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The 8 bytes of the PNG signature and 120 bytes of filler, 128 in all. It is no picture that
// could be drawn, but confirmation accepts it because of how it begins.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(120, 'p');

struct SignedIn {
    QString userId;
    QString accessToken;
    QString sessionId;
};

struct DevServiceServicesTest : DevServiceFixture {
    ApiLogger logger;
    std::unique_ptr<WebSocketClientImpl> client = newClient();
    QNetworkAccessManager network;

    SignedIn signUp(const QString &name) {
        const QJsonObject reply = payloadOf(authRequest(
            *client, "auth.register",
            {{"username", name}, {"email", name + "@example.org"}, {"password", "password-" + name}, {"device_name", name}}));
        return {reply.value("user_id").toString(), reply.value("access_token").toString(), reply.value("session_id").toString()};
    }
    void connect(WebSocketClientImpl &c, const SignedIn &who) { runTask(c.connect(config.wsUrl, who.accessToken)); }

    struct HttpAnswer {
        // Stays 0 when no HTTP answer came at all, because the missing status attribute converts
        // to 0.
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        QByteArray contentRange;
    };
    // Sends any method by its name and waits by turning the event loop, which the reply needs in
    // order to finish. An empty content type or range leaves that header out of the request.
    HttpAnswer http(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const QByteArray &contentType = {},
                    const QByteArray &range = {}) {
        QNetworkRequest request(url);
        if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!range.isEmpty()) request.setRawHeader("Range", range);
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        spinUntil([&] { return reply->isFinished(); });
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                          reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->rawHeader("Content-Range")};
        // Deleted from the event loop and not on the spot, as Qt asks for replies; everything
        // needed has been copied into the answer by now.
        reply->deleteLater();
        return answer;
    }
    // Gives back the payload as it came: the file id and upload address on success, or a code that
    // says why the reservation was refused.
    QJsonObject reserve(const QJsonObject &payload) { return payloadOf(request(*client, "file.get_upload_url", payload)); }
    // The size can differ from the sample picture's, for larger uploads and for asking beyond the
    // limit.
    QJsonObject avatarReservation(qint64 size = kPng.size()) {
        return reserve({{"file_name", "a.png"}, {"file_size", size}, {"mime_type", "image/png"}, {"file_type", "avatar"}});
    }
};

TEST_F(DevServiceServicesTest, AvatarUploadedThroughThePreSignedAddressBecomesTheProfilePicture) {
    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    FileRepositoryImpl files(*client, config, logger);
    UserRepositoryImpl users(*client, config, logger);

    // An upload takes three steps: reserve an address, send the bytes to it, confirm. The profile
    // can take the file id after that.
    const UploadUrlResult slot = runTask(files.getUploadUrl("avatar_cropped.png", kPng.size(), "avatar", "image/png", std::nullopt, std::nullopt));
    EXPECT_TRUE(slot.uploadUrl.startsWith(service.transfers().url("/files/upload/").toString()));
    runTask(files.uploadFileToUrl(slot.uploadUrl, kPng));
    const QString fileId = runTask(files.confirmUpload(slot.fileId, "avatar_cropped.png", kPng.size(), "image/png", QString("avatar"), std::nullopt));
    EXPECT_EQ(fileId, slot.fileId);

    runTask(users.updateProfile(fileId, "Anna", "Petrova", "Europe/Moscow"));
    // The profile is read back from the service, so the names, the zone and the picture are what
    // it stored and not what was sent.
    const User me = runTask(users.getCurrentUserProfile());
    EXPECT_EQ(me.firstName, QString("Anna"));
    EXPECT_EQ(me.lastName, QString("Petrova"));
    EXPECT_EQ(me.timezone, QString("Europe/Moscow"));
    ASSERT_TRUE(me.avatarUrl.has_value());
    ASSERT_TRUE(me.avatarUrls.has_value());
    // The picture's address from the profile is fetched as it stands, with no token or other
    // header added.
    const HttpAnswer picture = http("GET", QUrl(*me.avatarUrl));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, kPng);
    EXPECT_EQ(picture.contentType, "image/png");

    // The signed download address works too, and only as signed.
    const QJsonObject download = payloadOf(request(*client, "file.get_download_url", QJsonObject{{"file_id", fileId}}));
    QUrl url(download.value("download_url").toString());
    EXPECT_EQ(http("GET", url).body, kPng);
    QUrlQuery query(url);
    // The old value is removed first, so that the address carries one expiry, an hour later than
    // the signed one, under an unchanged signature.
    query.removeAllQueryItems("expires");
    query.addQueryItem("expires", QString::number(download.value("expires_at").toInteger() + 3600));
    url.setQuery(query);
    EXPECT_EQ(http("GET", url).status, 403) << "a stretched expiry breaks the signature";
}

TEST_F(DevServiceServicesTest, ProfileUpdateRefusesBadFieldsAndSomeoneElsesPicture) {
    const SignedIn bob = signUp("bob");
    auto bobClient = newClient();
    connect(*bobClient, bob);
    // Bob's picture is uploaded and confirmed in full, so that refusing it to anna below rests on
    // whose it is and not on an unfinished upload.
    const QJsonObject bobsSlot = payloadOf(request(*bobClient, "file.get_upload_url",
        QJsonObject{{"file_name", "b.png"}, {"file_size", kPng.size()}, {"mime_type", "image/png"}, {"file_type", "avatar"}}));
    ASSERT_EQ(http("PUT", QUrl(bobsSlot.value("upload_url").toString()), kPng, "image/png").status, 200);
    request(*bobClient, "file.confirm_upload", QJsonObject{{"file_id", bobsSlot.value("file_id")}, {"file_name", "b.png"}, {"file_size", kPng.size()}, {"mime_type", "image/png"}});

    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    // Each case spoils one field and leaves the others acceptable, so the error must name that
    // field. Someone else's file and a file that does not exist give the same error, which does
    // not tell the asker that the first one exists.
    const struct {
        QJsonObject payload;
        const char *error;
    } cases[] = {
        {{{"first_name", QString(101, 'a')}, {"last_name", ""}, {"timezone", ""}}, "first_name is too long"},
        {{{"first_name", ""}, {"last_name", QString(101, 'a')}, {"timezone", ""}}, "last_name is too long"},
        {{{"first_name", "A"}, {"last_name", ""}, {"timezone", "Mars/Olympus"}}, "invalid timezone"},
        {{{"first_name", "A"}, {"last_name", ""}, {"timezone", ""}, {"avatar_file_id", bobsSlot.value("file_id")}}, "invalid avatar_file_id"},
        {{{"first_name", "A"}, {"last_name", ""}, {"timezone", ""}, {"avatar_file_id", "no-such-file"}}, "invalid avatar_file_id"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(payloadOf(request(*client, "user.update_profile", c.payload)).value("error").toString(), c.error) << c.error;
    // The last three cases carried a valid first name, A, beside the bad field. It must not have
    // been stored: an update is refused as a whole.
    EXPECT_TRUE(service.accounts().user(anna.userId)->firstName.isEmpty()) << "nothing was changed";
}

TEST_F(DevServiceServicesTest, UploadsAreRefusedOutsideTheirReservation) {
    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    // Confirms with the sample picture's size and type whatever slot is passed in, and returns the
    // whole payload so that callers can look at the code or at success.
    const auto confirm = [&](const QJsonObject &slot) {
        return payloadOf(request(*client, "file.confirm_upload",
                                 QJsonObject{{"file_id", slot.value("file_id")}, {"file_name", "a.png"},
                                             {"file_size", kPng.size()}, {"mime_type", "image/png"}}));
    };

    // One byte over 5 MiB, 5242881 in all, is refused at the reservation, before any bytes are
    // sent.
    EXPECT_EQ(avatarReservation(5 * 1024 * 1024 + 1).value("code").toString(), "file_too_large");
    EXPECT_EQ(reserve({{"file_name", "a.exe"}, {"file_size", 10}, {"mime_type", "application/x-msdownload"}, {"file_type", "avatar"}})
                  .value("code").toString(), "invalid_file_type");

    // This one reservation serves the whole run of refusals and the successful upload at the end,
    // so a refused attempt must not use the address up.
    const QJsonObject slot = avatarReservation();
    QUrl upload(slot.value("upload_url").toString());
    QUrl forged = upload;
    QUrlQuery query(forged);
    query.removeAllQueryItems("signature");
    query.addQueryItem("signature", "AAAA");
    forged.setQuery(query);
    // The signature is the one thing changed here; path, expiry, type and size are those reserved.
    EXPECT_EQ(http("PUT", forged, kPng, "image/png").status, 403);
    EXPECT_EQ(http("PUT", upload, kPng, "image/jpeg").status, 403) << "another type than reserved";
    // 129 bytes against the 128 reserved.
    EXPECT_EQ(http("PUT", upload, kPng + "x", "image/png").status, 400) << "another size than reserved";
    // None of the three refused bodies may have been kept, so confirmation finds no upload.
    EXPECT_EQ(confirm(slot).value("code").toString(), "upload_not_found");

    // Bytes that are no PNG are refused at confirmation.
    ASSERT_EQ(http("PUT", upload, QByteArray(kPng.size(), 'x'), "image/png").status, 200);
    // The upload itself was accepted, since size and type match the reservation; what the bytes
    // are is looked at when the upload is confirmed.
    EXPECT_EQ(confirm(slot).value("code").toString(), "invalid_magic_bytes");

    // Someone else cannot confirm the upload.
    auto other = newClient();
    const SignedIn bob = signUp("bob");
    connect(*other, bob);
    // The same address takes a second upload after the failed confirmation, and these bytes
    // replace the wrong ones.
    ASSERT_EQ(http("PUT", upload, kPng, "image/png").status, 200);
    EXPECT_EQ(payloadOf(request(*other, "file.confirm_upload", QJsonObject{{"file_id", slot.value("file_id")}})).value("code").toString(),
              "access_denied");
    // The attempt by bob must leave the upload as it was, so that its owner can still confirm it.
    EXPECT_TRUE(confirm(slot).value("success").toBool());

    // An address outlives its window only until it expires.
    const QJsonObject late = avatarReservation();
    clock.advance(std::chrono::minutes(16));
    EXPECT_EQ(http("PUT", QUrl(late.value("upload_url").toString()), kPng, "image/png").status, 403);
    // Nothing was stored for this slot either, yet the code is upload_expired and not
    // upload_not_found: expiry is decided first.
    EXPECT_EQ(confirm(late).value("code").toString(), "upload_expired");
}

// The bytes go to disk on the storage side; a body cut short by a dropped connection stores nothing,
// and the same address takes the whole body afterwards.
TEST_F(DevServiceServicesTest, UploadedBytesLieOnDiskAndACutBodyStoresNothing) {
    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    // A file for a chat needs a space the asker belongs to, and this one does not exist.
    EXPECT_EQ(reserve({{"file_name", "a.txt"}, {"file_size", 3}, {"mime_type", "text/plain"}, {"file_type", "chat_file"},
                       {"space_id", "nowhere"}, {"conversation_id", "c"}})
                  .value("code").toString(),
              "access_denied");

    // 300128 bytes, enough to cut the body after the first 100000 and have most of it missing.
    const QByteArray picture = kPng + QByteArray(300000, 'z');
    const QJsonObject slot = avatarReservation(picture.size());
    const QUrl upload(slot.value("upload_url").toString());
    const QString id = slot.value("file_id").toString();
    {
        // A bare socket lets the test stop in the middle of a body, which a request through the
        // network manager would send to its end.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, upload.port());
        ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        // Without scheme and host what remains is the path and the query, and the query holds the
        // signature. The header promises the full size although just 100000 bytes follow, so the
        // service keeps waiting for more.
        socket.write("PUT " + upload.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                     " HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\nContent-Length: " +
                     QByteArray::number(picture.size()) + "\r\n\r\n" + picture.left(100000));
        ASSERT_TRUE(spinUntil([&] { return socket.bytesToWrite() == 0; }));
        // An empty write buffer means only that the bytes have left the socket. The partial file's
        // size shows that the service has read and stored them, so the drop below really hits an
        // upload under way.
        ASSERT_TRUE(spinUntil([&] { return QFileInfo(service.files().partialPathOf(id)).size() == 100000; }));
        // Drops the connection at once, with no orderly close.
        socket.abort();
    }
    // The service cleans up when it notices the drop, which takes some turns of the event loop.
    ASSERT_TRUE(spinUntil([&] { return !QFileInfo::exists(service.files().partialPathOf(id)); }));
    const auto confirm = [&] {
        return payloadOf(request(*client, "file.confirm_upload",
                                 QJsonObject{{"file_id", id}, {"file_name", "a.png"}, {"file_size", picture.size()},
                                             {"mime_type", "image/png"}}));
    };
    EXPECT_EQ(confirm().value("code").toString(), "upload_not_found");

    ASSERT_EQ(http("PUT", upload, picture, "image/png").status, 200);
    EXPECT_TRUE(confirm().value("success").toBool());
    // A finished upload lies under its own path, apart from the partial one watched above.
    QFile stored(service.files().pathOf(id));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), picture);
    const QJsonObject download = payloadOf(request(*client, "file.get_download_url", QJsonObject{{"file_id", id}}));
    const auto fetched = http("GET", QUrl(download.value("download_url").toString()));
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, picture);
    EXPECT_EQ(fetched.contentType, "image/png");
}

// A player asks for parts of a file (to seek in a video, or to read the index at its end) as of any
// storage bucket: one range is answered with that part, anything else with the whole file, a start
// beyond the end is refused.
TEST_F(DevServiceServicesTest, DownloadsAnswerTheRangeAPlayerAsksFor) {
    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    QByteArray picture = kPng;
    // Running numbers make the content differ from place to place, so a part cut at the wrong
    // offset does not match by chance. The loop stops at the first size of at least 200000, which
    // comes to 200003 bytes.
    for (int i = 0; picture.size() < 200000; ++i) picture += QByteArray::number(i);
    const QJsonObject slot = avatarReservation(picture.size());
    const QString id = slot.value("file_id").toString();
    ASSERT_EQ(http("PUT", QUrl(slot.value("upload_url").toString()), picture, "image/png").status, 200);
    ASSERT_TRUE(payloadOf(request(*client, "file.confirm_upload",
                                  QJsonObject{{"file_id", id}, {"file_name", "a.png"}, {"file_size", picture.size()},
                                              {"mime_type", "image/png"}}))
                    .value("success").toBool());
    const QUrl address(payloadOf(request(*client, "file.get_download_url", QJsonObject{{"file_id", id}})).value("download_url").toString());
    const QByteArray size = QByteArray::number(picture.size());
    const qint64 n = picture.size();
    // Both ends of a range are inclusive: 10-19 is ten bytes. With 200003 bytes the last one is
    // number 200002, so -7 means 199996-200002, and an end far beyond the file is cut to 200002. A
    // start of 200003 lies just past the end and gives 416 with the size alone. Two ranges at once
    // or an unknown unit give the whole file with 200 and no Content-Range.
    const struct {
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    } cases[] = {
        {"bytes=10-19", 206, picture.mid(10, 10), "bytes 10-19/" + size},
        {"bytes=150000-", 206, picture.mid(150000), "bytes 150000-" + QByteArray::number(n - 1) + "/" + size},
        {"bytes=-7", 206, picture.right(7), "bytes " + QByteArray::number(n - 7) + "-" + QByteArray::number(n - 1) + "/" + size},
        {"bytes=199990-999999999", 206, picture.mid(199990), "bytes 199990-" + QByteArray::number(n - 1) + "/" + size},
        {"bytes=0-1,5-6", 200, picture, {}},
        {"items=0-1", 200, picture, {}},
        {"bytes=" + size + "-", 416, {}, "bytes */" + size},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range.toStdString());
        const auto fetched = http("GET", address, {}, {}, c.range);
        EXPECT_EQ(fetched.status, c.status);
        // Compared as a condition so that a failure prints the length and not 200000 bytes of
        // content.
        EXPECT_TRUE(fetched.body == c.body) << fetched.body.size() << " bytes";
        EXPECT_EQ(fetched.contentRange, c.contentRange);
    }
}

// A client that gave up on a stalled PUT sends the bytes again while the old connection is still
// open; the old one dropping afterwards must not take the newer one's bytes with it.
TEST_F(DevServiceServicesTest, AnOlderPutDroppedLateLeavesTheNewerOneWhole) {
    const SignedIn anna = signUp("anna");
    connect(*client, anna);
    const QByteArray picture = kPng + QByteArray(300000, 'q');
    const QJsonObject slot = avatarReservation(picture.size());
    const QUrl upload(slot.value("upload_url").toString());
    const QString id = slot.value("file_id").toString();
    // Both PUTs use the same head, so each promises the full 300128 bytes to the same address.
    const QByteArray head = "PUT " + upload.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                            " HTTP/1.1\r\nHost: x\r\nContent-Type: image/png\r\nContent-Length: " +
                            QByteArray::number(picture.size()) + "\r\n\r\n";
    const auto open = [&](QTcpSocket &socket) {
        socket.connectToHost(QHostAddress::LocalHost, upload.port());
        return spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    };
    QTcpSocket older;
    ASSERT_TRUE(open(older));
    older.write(head + picture.left(100000));
    // Index 0 stands for the older PUT's partial file. Its size shows that the service has these
    // bytes before the second connection begins.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(service.files().partialPathOf(id, 0)).size() == 100000; }));
    QTcpSocket newer;
    ASSERT_TRUE(open(newer));
    // The newer PUT stops short as well, at 200000 bytes, so it is still unfinished when the older
    // connection drops.
    newer.write(head + picture.left(200000));
    ASSERT_TRUE(spinUntil([&] { return newer.bytesToWrite() == 0; }));
    // A few turns of the event loop let the service read what the newer PUT sent so far.
    int turns = 0;
    // The condition turns true on its 21st call, which makes this a bounded wait and not a wait
    // for an event.
    spinUntil([&] { return ++turns > 20; });
    older.abort();
    // The older PUT's cleanup must be done before the newer one goes on, or the test would not
    // show that it spares the newer bytes.
    ASSERT_TRUE(spinUntil([&] { return !QFileInfo::exists(service.files().partialPathOf(id, 0)); }));
    // The remaining 100128 bytes complete the promised length.
    newer.write(picture.mid(200000));
    QByteArray answer;
    // The answer may come in pieces, so they are collected until the blank line that ends the HTTP
    // headers.
    ASSERT_TRUE(spinUntil([&] {
        answer += newer.readAll();
        return answer.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(40).toStdString();
    const QJsonObject confirmed = payloadOf(request(*client, "file.confirm_upload",
                                                    QJsonObject{{"file_id", id}, {"file_name", "a.png"},
                                                                {"file_size", picture.size()}, {"mime_type", "image/png"}}));
    EXPECT_TRUE(confirmed.value("success").toBool());
    QFile stored(service.files().pathOf(id));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The stored file must be the newer PUT's body from first to last byte, with nothing missing
    // where the older one was cleaned up.
    EXPECT_EQ(stored.readAll(), picture);
}

TEST_F(DevServiceServicesTest, PresenceFollowsConnectionsAndIsPushedWithSequenceNumbers) {
    const SignedIn anna = signUp("anna");
    const SignedIn bob = signUp("bob");
    // Presence is shown to people who share a space, so without this no push would come.
    shareASpace(anna.userId, {bob.userId});
    connect(*client, anna);
    QList<QJsonObject> pushed;
    // Connected before bob comes online, so that his first change is caught.
    QObject::connect(client.get(), &WebSocketClient::messageStream, client.get(), [&](const QJsonObject &frame) {
        if (frame.value("type") == "user.presence_changed") pushed.append(frame);
    });

    auto bobClient = newClient();
    connect(*bobClient, bob);
    ASSERT_TRUE(spinUntil([&] { return pushed.size() == 1; }));
    EXPECT_EQ(pushed[0].value("payload").toObject().value("user_id").toString(), bob.userId);
    EXPECT_TRUE(pushed[0].value("payload").toObject().value("online").toBool());
    // The first numbered push on this connection has seq 1 and the next one 2. The user_seq is
    // compared below just by its step of one, since it counts the user's events and not those of a
    // connection.
    EXPECT_EQ(pushed[0].value("seq").toInt(), 1);

    const QJsonArray presences = payloadOf(request(*client, "presence.get_multiple",
        QJsonObject{{"user_ids", QJsonArray{bob.userId, "nobody"}}})).value("presences").toArray();
    // The unknown id is left out of the answer and does not make the request fail.
    ASSERT_EQ(presences.size(), 1);
    EXPECT_TRUE(presences[0].toObject().value("online").toBool());

    bobClient->disconnect();
    ASSERT_TRUE(spinUntil([&] { return pushed.size() == 2; }));
    const QJsonObject offline = pushed[1].value("payload").toObject();
    EXPECT_FALSE(offline.value("online").toBool());
    // Exact equality works because the test's clock stands still between its explicit advances.
    EXPECT_EQ(QDateTime::fromString(offline.value("last_seen").toString(), Qt::ISODateWithMs), clock.now());
    EXPECT_EQ(pushed[1].value("seq").toInt(), 2);
    EXPECT_EQ(pushed[1].value("user_seq").toInt(), pushed[0].value("user_seq").toInt() + 1);

    // 101 ids are too many for one request, and the refusal must come with an error text.
    QJsonArray tooMany;
    for (int i = 0; i < 101; ++i) tooMany.append(QString::number(i));
    EXPECT_FALSE(payloadOf(request(*client, "presence.get_multiple", QJsonObject{{"user_ids", tooMany}})).value("error").toString().isEmpty());
}

TEST_F(DevServiceServicesTest, PeopleSeeProfilesPresenceAndFilesOnlyThroughASharedSpace) {
    const SignedIn anna = signUp("anna");
    const SignedIn bob = signUp("bob");
    const SignedIn cleo = signUp("cleo");
    // Anna and bob share the space and cleo belongs to none of theirs, which gives an outsider
    // both as the one asked about and as the one asking.
    const QString team = shareASpace(anna.userId, {bob.userId});
    connect(*client, anna);
    auto bobClient = newClient();
    connect(*bobClient, bob);
    auto cleoClient = newClient();
    connect(*cleoClient, cleo);

    const QJsonArray presences = payloadOf(request(*client, "presence.get_multiple",
        QJsonObject{{"user_ids", QJsonArray{bob.userId, cleo.userId, anna.userId}}})).value("presences").toArray();
    QStringList seen;
    for (const QJsonValue &presence : presences) seen.append(presence.toObject().value("user_id").toString());
    // The answer keeps the order asked for, with cleo dropped from the middle, and anna may see
    // herself.
    EXPECT_EQ(seen, (QStringList{bob.userId, anna.userId}));

    const struct {
        WebSocketClientImpl *asker;
        QString userId;
        bool found;
    } profiles[] = {{client.get(), bob.userId, true}, {client.get(), cleo.userId, false}, {cleoClient.get(), anna.userId, false}};
    for (const auto &c : profiles) {
        const QJsonObject reply = payloadOf(request(*c.asker, "user.get", QJsonObject{{"space_id", team}, {"user_id", c.userId}}));
        // A profile not found has no user_id, which reads as empty and so differs from the id
        // asked for.
        EXPECT_EQ(reply.value("user_id").toString() == c.userId, c.found) << c.userId.toStdString();
        EXPECT_FALSE(reply.contains("email")) << "another member's address is not shown";
    }

    // A file kept for the space: its members get an address, others are refused.
    const QJsonObject slot = reserve({{"file_name", "plan.txt"}, {"file_size", 4}, {"mime_type", "text/plain"},
                                      {"file_type", "document"}, {"space_id", team}});
    ASSERT_EQ(http("PUT", QUrl(slot.value("upload_url").toString()), "plan", "text/plain").status, 200);
    // The file id alone is enough here; name, size and type need not be repeated.
    ASSERT_TRUE(payloadOf(request(*client, "file.confirm_upload", QJsonObject{{"file_id", slot.value("file_id")}}))
                    .value("success").toBool());
    const QJsonObject download{{"file_id", slot.value("file_id")}};
    EXPECT_TRUE(payloadOf(request(*bobClient, "file.get_download_url", download)).contains("download_url"));
    EXPECT_EQ(payloadOf(request(*cleoClient, "file.get_download_url", download)).value("code").toString(), "access_denied");
}

// Anna stays offline while her events are counted, then connects with different last known numbers
// to see what the service tells her first.
TEST_F(DevServiceServicesTest, SyncStatusTellsAReturningClientWhetherItMissedEvents) {
    const SignedIn anna = signUp("anna");
    const SignedIn bob = signUp("bob");
    shareASpace(anna.userId, {bob.userId});
    auto bobClient = newClient();
    // Two of anna's events: bob online, bob offline.
    connect(*bobClient, bob);
    bobClient->disconnect();
    // The service has to notice that bob has gone before the second event can be counted.
    ASSERT_TRUE(spinUntil([&] { return service.connectionsOfUser(bob.userId).isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return service.userSeq(anna.userId) == 2; }));

    // Opens a fresh connection with the given last known number and returns the first frame that
    // arrives, ignoring later ones. If none comes the object is empty and the check of its type
    // fails. The connection ends with the socket at the return, so the cases do not share one.
    const auto firstFrameWith = [&](qint64 lastUserSeq) {
        QWebSocket socket;
        QJsonObject first;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString &text) {
            if (first.isEmpty()) first = QJsonDocument::fromJson(text.toUtf8()).object();
        });
        QUrl url(config.wsUrl);
        url.setQuery(QStringLiteral("token=%1&last_user_seq=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(anna.accessToken))).arg(lastUserSeq));
        socket.open(url);
        spinUntil([&] { return !first.isEmpty(); });
        return first;
    };
    // The service stands at 2. A client that knows 1 has missed an event, one that knows 2 has
    // not, and one that knows 0 has no earlier state to catch up from, so it is told that no sync
    // is needed.
    const struct {
        qint64 known;
        bool needed;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto &c : cases) {
        const QJsonObject frame = firstFrameWith(c.known);
        EXPECT_EQ(frame.value("type").toString(), "sync.status");
        EXPECT_EQ(frame.value("payload").toObject().value("needed").toBool(), c.needed) << c.known;
        EXPECT_EQ(frame.value("payload").toObject().value("user_seq").toInt(), 2);
    }
}

// The order of the members matters: the refresher needs the store, and the repository needs both.
struct DevServiceAccountDeletionTest : DevServiceServicesTest {
    AuthTokenStore store{storage, clock};
    AuthTokenRefresher refresher{*client, store, config, clock};
    AuthRepositoryImpl repository{*client, logger, config, store, refresher};
};

TEST_F(DevServiceAccountDeletionTest, DeletedAccountCannotSignInUntilRestored) {
    ASSERT_TRUE(runTask(repository.registerUser("anna", "anna@example.org", "password-anna", "laptop", "desktop", "test")).isSuccess());

    // A wrong password is turned down before ownership of spaces comes up, and the repository
    // stays signed in for the attempts that follow.
    const AccountDeleteResult wrong = runTask(repository.deleteAccount("not it", "test"));
    EXPECT_FALSE(wrong.success);
    EXPECT_TRUE(wrong.isInvalidPassword());

    const QString anna = service.accounts().userByEmail("anna@example.org")->id;
    const QString bob = std::get<devservice::DevUser *>(service.accounts().createUser("bob", "bob@example.org", "password-bob"))->id;
    const QString cleo = std::get<devservice::DevUser *>(service.accounts().createUser("cleo", "cleo@example.org", "password-cleo"))->id;
    const QString team = shareASpace(anna, {bob, cleo});
    shareASpace(bob, {anna}, "Bob's");  // a space she only belongs to blocks nothing
    // The password is right this time, so what stops the deletion is the space she owns with
    // others in it.
    const AccountDeleteResult blocked = runTask(repository.deleteAccount("password-anna", "test"));
    EXPECT_TRUE(blocked.isOwnedSpacesBlock());
    ASSERT_EQ(blocked.blockingSpaces.size(), 1);
    EXPECT_EQ(blocked.blockingSpaces[0].spaceId, team);
    EXPECT_EQ(blocked.blockingSpaces[0].name, "Team");
    // The count includes the owner: anna, bob and cleo.
    EXPECT_EQ(blocked.blockingSpaces[0].memberCount, 3);
    EXPECT_FALSE(service.accounts().user(anna)->deleted);
}

TEST_F(DevServiceAccountDeletionTest, DeletionSignsOutEverywhereAndRestoreSignsBackIn) {
    ASSERT_TRUE(runTask(repository.registerUser("anna", "anna@example.org", "password-anna", "laptop", "desktop", "test")).isSuccess());

    const AccountDeleteResult deleted = runTask(repository.deleteAccount("password-anna", "test"));
    ASSERT_TRUE(deleted.success);
    ASSERT_TRUE(deleted.restoreUntil.has_value());
    // The time to restore runs 30 days from the deletion by the service's clock, which is the
    // test's own.
    EXPECT_EQ(deleted.restoreUntil->toUTC(), clock.now().toUTC().addDays(30));
    ASSERT_TRUE(spinUntil([&] { return !client->isConnected(); })) << "the session connection was ended";
    const auto *user = service.accounts().userByEmail("anna@example.org");
    // The connection's end alone would leave tokens usable for a new one, so the sessions must be
    // gone too.
    EXPECT_TRUE(service.accounts().liveSessionsOf(user->id).isEmpty());

    const AuthResult refused = runTask(repository.login("anna@example.org", "password-anna", "laptop", "desktop", "test"));
    EXPECT_FALSE(refused.success);
    // The password is correct, and the refusal has a code of its own, so the client can offer to
    // restore the account.
    EXPECT_EQ(refused.errorCode, QString("ACCOUNT_PENDING_DELETION"));

    const AuthResult restored = runTask(repository.restoreAccount("anna@example.org", "password-anna", "laptop", "desktop", "test"));
    ASSERT_TRUE(restored.isSuccess());
    // After the restore an ordinary login has to work again, not just the sign-in that came with
    // it.
    EXPECT_TRUE(runTask(repository.login("anna@example.org", "password-anna", "laptop", "desktop", "test")).isSuccess());
}

TEST_F(DevServiceAccountDeletionTest, RestoreWindowCloses) {
    ASSERT_TRUE(runTask(repository.registerUser("anna", "anna@example.org", "password-anna", "laptop", "desktop", "test")).isSuccess());
    ASSERT_TRUE(runTask(repository.deleteAccount("password-anna", "test")).success);
    // 721 hours, one hour more than the 30 days in which the account can be restored.
    clock.advance(std::chrono::hours(24 * 30 + 1));
    const AuthResult late = runTask(repository.restoreAccount("anna@example.org", "password-anna", "laptop", "desktop", "test"));
    EXPECT_FALSE(late.success);
    EXPECT_EQ(late.errorCode, QString("RESTORE_PERIOD_EXPIRED"));
}

// Takes the place of the installer that would replace the running program: it notes the prepared
// folder, ends a restart at once and reports no earlier failure.
class RecordingInstaller final : public UpdateInstaller {
public:
    void prepare(const QString &folder) override { preparedFolder = folder; }
    QCoro::Task<> restart() override { co_return; }
    std::optional<QString> takePreviousFailure() override { return std::nullopt; }
    // Empty until prepare is called, which tells a folder handed over from an installer that was
    // not reached.
    std::optional<QString> preparedFolder;
};

TEST_F(DevServiceServicesTest, UpdateFeedOffersANewerBuildWhoseArchiveTheUpdaterAccepts) {
    QTemporaryDir temp;
    auto installer = std::make_unique<RecordingInstaller>();
    // The updater takes ownership below; this pointer stays usable for as long as the updater
    // lives.
    RecordingInstaller *recorded = installer.get();
    AppUpdateService::Dependencies d;
    d.config.feedUrl = service.httpUrl("/desktop/updates.json").toString();
    d.logger = std::make_shared<ApiLogger>(LogLevel::error);
    d.clock = &clock;
    d.tempFolder = temp.path();
    d.programPath = "/opt/vintorra/vintorra_platform_ui";
    // The version reported as installed must be lower than the one in the feed, otherwise no
    // update is offered.
    d.readVersion = [] { return AppVersion{"0.1", "0"}; };
    d.installer = std::move(installer);
    AppUpdateService updater(std::move(d));
    runTask(updater.initialize());

    const std::optional<AppUpdateInfo> update = runTask(updater.checkForUpdates());
    ASSERT_TRUE(update.has_value());
    EXPECT_FALSE(update->mandatory);
    runTask(updater.downloadAndInstall());
    // Ready to restart is the last state reached without restarting; on a failure the updater's
    // own error text is printed.
    ASSERT_EQ(updater.status(), AppUpdateStatus::readyToRestart) << updater.errorText().value_or(QString()).toStdString();
    ASSERT_TRUE(recorded->preparedFolder.has_value());
    const QFileInfo program(*recorded->preparedFolder + "/vintorra_platform_ui");
    EXPECT_TRUE(program.exists());
    // The permission to execute must survive packing and unpacking, or the new version could not
    // be started.
    EXPECT_TRUE(program.isExecutable());
}

TEST_F(DevServiceServicesTest, HttpSideAnswersPipelinedRequestsInOrder) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // Three requests go out in one write, without waiting for answers. The service must consume
    // each two-byte body by its Content-Length, or the leftover hi would be read as the start of
    // the next request.
    socket.write("GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                 "POST /desktop/updates.json HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"
                 "PUT /avatars/x HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi");
    QByteArray received;
    ASSERT_TRUE(spinUntil([&] {
        received += socket.readAll();
        return received.count("HTTP/1.1 ") == 3;
    }));
    const QList<QByteArray> statuses = [&] {
        QList<QByteArray> out;
        // The version and the space take 9 characters, so the three after them are the status:
        // HTTP/1.1 404 gives 404.
        for (const QByteArray &line : received.split('\n'))
            if (line.startsWith("HTTP/1.1 ")) out.append(line.mid(9, 3));
        return out;
    }();
    // The first path does not exist, while the other two do and refuse the method.
    EXPECT_EQ(statuses, (QList<QByteArray>{"404", "405", "405"}));
}

TEST_F(DevServiceServicesTest, UpgradesThatCannotBecomeConnectionsAreRefusedBeforeTheHandshake) {
    const SignedIn anna = signUp("anna");
    // Returns the word connected or the socket's error text, in which a refused handshake shows
    // its HTTP status. The wait ends on either outcome.
    const auto refusal = [&](const QString &pathAndQuery) {
        QWebSocket socket;
        QString error;
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
                         [&](QAbstractSocket::SocketError) { error = socket.errorString(); });
        // QWebSocket opens ws addresses, so the scheme of the service's HTTP address is swapped;
        // host and port are the same for both.
        socket.open(service.httpUrl(pathAndQuery).toString().replace("http://", "ws://"));
        spinUntil([&] { return !error.isEmpty() || socket.state() == QAbstractSocket::ConnectedState; });
        return socket.state() == QAbstractSocket::ConnectedState ? QStringLiteral("connected") : error;
    };
    EXPECT_TRUE(refusal("/ws?token=stale").contains("401")) << "a token that is not valid is told so";
    EXPECT_TRUE(refusal("/other").contains("404"));
    // The token is percent-encoded, since characters such as + would not come through a query
    // unchanged.
    EXPECT_EQ(refusal("/ws?token=" + QUrl::toPercentEncoding(anna.accessToken)), "connected");
    EXPECT_EQ(refusal("/ws"), "connected") << "the auth connection needs no token";
    // Without an upgrade the endpoint answers as a refused upgrade would.
    EXPECT_EQ(http("GET", service.httpUrl("/ws?token=stale")).status, 401);
}

} // namespace
