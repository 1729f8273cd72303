/*
 * Builds the voice.soundboard commands, sends them over the WebSocket client and parses the
 * replies into catalog, playback and sound entities. The public methods go through send, which
 * logs transport failures, unwraps the payload and runs throwIfError, so parsing starts only after
 * the error test. Register and update share soundFromResponse, which insists on a sound record in
 * the reply.
 */
#include "data/repositories/soundboard_repository_impl.h"

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"
#include "domain/entities/soundboard_exception.h"

namespace vintorra {

using namespace json;

// The config is held by reference, like the client and the logger, so all three must outlive the
// repository. Its request timeout is read anew on each send.
SoundboardRepositoryImpl::SoundboardRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger)
    : m_client(client), m_config(config), m_logger(logger) {}

namespace {

// Leaves the key out for an empty string as well as for a missing value, so the service does not
// receive an empty id from here.
void insertIfGiven(QJsonObject &payload, const char *key, const std::optional<QString> &value) {
    if (value && !value->isEmpty()) payload.insert(QLatin1StringView(key), *value);
}

} // namespace

// The text is taken from "error", then from "message", then from the default for the code. A
// non-empty code decides first and throws even when the reply also holds a sound.
void SoundboardRepositoryImpl::throwIfError(const QJsonObject &payload) {
    const std::optional<QString> code = optString(payload, QLatin1StringView("code"));
    std::optional<QString> text = optString(payload, QLatin1StringView("error"));
    if (!text) text = optString(payload, QLatin1StringView("message"));
    if (!text && code) text = SoundboardException::defaultMessageForCode(*code);
    if (code && !code->isEmpty()) {
        std::optional<std::chrono::milliseconds> retryAfter;
        // Without "retry_after_ms" the delay stays unset, which keeps "no delay given" apart from
        // a delay of zero.
        if (const auto ms = optIntTruncated(payload, QLatin1StringView("retry_after_ms"))) retryAfter = std::chrono::milliseconds(*ms);
        throw SoundboardException(text.value_or(QStringLiteral("Soundboard error")), *code, retryAfter,
                                  SoundboardException::isUnavailableCode(*code));
    }
    if (!text || text->isEmpty()) return;
    // A text without a code does not count as a failure when a sound came with it: {"message":
    // "saved", "sound": {...}} passes, while the same message alone throws.
    if (payload.contains(QLatin1StringView("sound"))) return;
    throw UnknownApiException(*text);
}

// Errors are handled in two stages. Failures while sending or unwrapping are logged with the
// command name; an error carried by the payload is thrown by throwIfError after the try block, so
// it is neither logged nor wrapped here.
QCoro::Task<QJsonObject> SoundboardRepositoryImpl::send(QString method, QJsonObject payload) {
    // Logs the line and returns it, so the wrapped exception below can carry exactly the text that
    // was logged.
    const auto failed = [this, &method](const QString &error) {
        const QString line = QStringLiteral("Soundboard command %1 failed: %2").arg(method, error);
        m_logger.logError(line);
        return line;
    };
    QJsonObject body;
    try {
        const QJsonObject reply = co_await m_client.send(method, payload, m_config.requestTimeout);
        body = objectOr(reply, QLatin1StringView("payload"));
    } catch (const ApiException &e) {
        failed(e.toString());
        throw;
    } catch (const std::exception &e) {
        // The message names the command, while the details keep the bare error text.
        throw UnknownApiException(failed(errorText(e)), ErrorDetails{{}, errorText(e), {}});
    }
    throwIfError(body);
    co_return body;
}

QCoro::Task<SoundboardCatalog> SoundboardRepositoryImpl::listCatalog(std::optional<QString> roomId,
                                                                     std::optional<QString> spaceId) {
    // Both ids are optional; when neither is given, the request goes out as an empty object.
    QJsonObject request;
    insertIfGiven(request, "space_id", spaceId);
    insertIfGiven(request, "room_id", roomId);
    const QJsonObject payload = co_await send(QStringLiteral("voice.soundboard.list"), request);
    co_return SoundboardCatalog::fromJson(payload);
}

QCoro::Task<SoundboardPlayback> SoundboardRepositoryImpl::playSound(QString roomId, QString soundId,
                                                                    std::optional<QString> spaceId) {
    QJsonObject request;
    insertIfGiven(request, "space_id", spaceId);
    // The room and sound ids are inserted even when empty, unlike the space id, so rejecting an
    // empty one is left to the service.
    request.insert(QStringLiteral("room_id"), roomId);
    request.insert(QStringLiteral("sound_id"), soundId);
    const QJsonObject payload = co_await send(QStringLiteral("voice.soundboard.play"), request);
    co_return SoundboardPlayback::fromJson(payload);
}

QCoro::Task<> SoundboardRepositoryImpl::stopPlayback(QString roomId, std::optional<QString> spaceId) {
    QJsonObject request;
    insertIfGiven(request, "space_id", spaceId);
    request.insert(QStringLiteral("room_id"), roomId);
    // The payload is not needed, but awaiting send still raises an error the reply carries.
    co_await send(QStringLiteral("voice.soundboard.stop"), request);
}

namespace {

// A reply can pass throwIfError and still lack the record, for example an empty payload. That
// becomes an exception here rather than a sound built from nothing.
SoundboardSound soundFromResponse(const QJsonObject &payload) {
    const std::optional<QJsonObject> sound = optObject(payload, QLatin1StringView("sound"));
    if (!sound) throw UnknownApiException(QStringLiteral("Soundboard response missing sound"));
    return SoundboardSound::fromJson(*sound);
}

} // namespace

QCoro::Task<SoundboardSound> SoundboardRepositoryImpl::registerSound(QString spaceId, QString mediaFileId, QString name,
                                                                     QString emoji, double volumeOffsetDb) {
    const QJsonObject request{{QStringLiteral("space_id"), spaceId},
                              {QStringLiteral("media_file_id"), mediaFileId},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("emoji"), emoji},
                              {QStringLiteral("volume_offset_db"), volumeOffsetDb}};
    co_return soundFromResponse(co_await send(QStringLiteral("voice.soundboard.sound.register"), request));
}

QCoro::Task<SoundboardSound> SoundboardRepositoryImpl::updateSound(QString spaceId, QString soundId, QString name,
                                                                   QString emoji, std::optional<double> volumeOffsetDb) {
    QJsonObject request{{QStringLiteral("space_id"), spaceId},
                        {QStringLiteral("sound_id"), soundId},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("emoji"), emoji}};
    // The test is for presence, not value: an offset of 0.0 is sent, while an unset one leaves the
    // key out.
    if (volumeOffsetDb) request.insert(QStringLiteral("volume_offset_db"), *volumeOffsetDb);
    co_return soundFromResponse(co_await send(QStringLiteral("voice.soundboard.sound.update"), request));
}

QCoro::Task<QString> SoundboardRepositoryImpl::deleteSound(QString spaceId, QString soundId) {
    const QJsonObject request{{QStringLiteral("space_id"), spaceId}, {QStringLiteral("sound_id"), soundId}};
    const QJsonObject payload = co_await send(QStringLiteral("voice.soundboard.sound.delete"), request);
    const QString confirmed = stringOr(payload, QLatin1StringView("sound_id"));
    // The id the service confirms wins; when the reply names none, the requested id is returned,
    // so a successful delete still tells the caller which sound it was for.
    co_return confirmed.isEmpty() ? soundId : confirmed;
}

} // namespace vintorra
