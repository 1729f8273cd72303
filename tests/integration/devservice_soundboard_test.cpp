// The devservice's soundboard through the client's own repository: the built-in sounds it makes
// itself and serves over HTTP, and the refusal of a play outside a call.
#include "devservice_test_fixture.h"
#include "support/api_failure.h"

#include "core/logging/api_logger.h"
#include "data/repositories/soundboard_repository_impl.h"
#include "domain/entities/soundboard_exception.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtEndian>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Members are built in declaration order and destroyed in reverse, so client must stay above
// soundboard, which takes a reference to it on construction.
struct DevServiceSoundboardTest : DevServiceFixture {
    ApiLogger logger;
    std::unique_ptr<WebSocketClientImpl> client = newClient();
    SoundboardRepositoryImpl soundboard{*client, config, logger};
    QNetworkAccessManager network;

    // Needed before the repository calls: registration yields the access token, and connecting the
    // web socket with it is what signs this client in.
    void signUp(const QString &name) {
        const QJsonObject reply = payloadOf(authRequest(
            *client, "auth.register",
            {{"username", name}, {"email", name + "@example.org"}, {"password", "password-" + name}, {"device_name", name}}));
        runTask(client->connect(config.wsUrl, reply.value("access_token").toString()));
    }
    // The reply arrives through the event loop, hence the spinning wait. Each network error
    // becomes an empty array, so callers treat empty as failure. The caller owns the reply, which
    // deleteLater releases.
    QByteArray get(const QString &url) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        spinUntil([&] { return reply->isFinished(); });
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
};

} // namespace

TEST_F(DevServiceSoundboardTest, BuiltInSoundsAreWavTonesOfTheirListedLength) {
    signUp("sora");
    const SoundboardCatalog catalog = runTask(soundboard.listCatalog(std::nullopt, std::nullopt));
    ASSERT_GE(catalog.bundled.size(), 3);
    ASSERT_TRUE(catalog.limits);
    EXPECT_GT(catalog.limits->maxFileSizeBytes.value_or(0), 0);
    for (const SoundboardSound &sound : catalog.bundled) {
        ASSERT_TRUE(sound.audioUrl) << sound.id.toStdString();
        const QByteArray wav = get(*sound.audioUrl);
        // The reads at offsets 28 and 40 need the full 44-byte header, so a short or failed
        // download has to stop here.
        ASSERT_GT(wav.size(), 44) << sound.id.toStdString();
        EXPECT_TRUE(wav.startsWith("RIFF")) << sound.id.toStdString();
        const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
        const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + 40);
        // Widening to 64 bits comes before the multiplication, which could overflow 32 bits. With
        // 44100 data bytes at 88200 bytes per second the result is 500 ms.
        EXPECT_EQ(qint64(dataBytes) * 1000 / byteRate, sound.durationMs) << sound.id.toStdString();
    }
    EXPECT_TRUE(get(service.httpUrl("/soundboard/bundled/none.wav").toString()).isEmpty());
}

TEST_F(DevServiceSoundboardTest, PlayOutsideACallIsRefusedWithItsCode) {
    signUp("timo");
    const auto failure = failureOf(soundboard.playSound("no-room", "bundled-horn", std::nullopt));
    // The cast yields null for another exception type, and error points into failure, which must
    // outlive it.
    const auto *error = dynamic_cast<const SoundboardException *>(failure.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), "SOUNDBOARD_NOT_IN_ROOM");
    EXPECT_EQ(error->message(), "Войди в звонок, чтобы играть.");
}
