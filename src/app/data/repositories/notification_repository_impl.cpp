/*
 * Reads and changes notification settings, mutes and the push endpoint through WebSocket requests.
 * Each operation builds its payload and awaits call(), which sends it, raises an error found in
 * the reply and returns the payload; operations with a result then parse that payload under
 * readOrFail(). Both stages get the same failure prefix, so an unreadable reply is reported alike
 * wherever it is noticed. Errors of the send itself pass through call() without prefix or log
 * entry. The client, config and logger are held by reference and must outlive the repository and
 * its running tasks.
 */
#include "data/repositories/notification_repository_impl.h"

#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/json_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QJsonArray>

namespace vintorra {

using namespace json;
using namespace notificationwire;

NotificationRepositoryImpl::NotificationRepositoryImpl(WebSocketClient &client, const ApiConfig &config,
                                                       const ApiLogger &logger)
    : m_client(client), m_config(config), m_logger(logger) {}

// Runs a reader and turns its unexpected exceptions into a logged UnknownApiException that starts
// with the prefix. T must be written out at each call, because it cannot be deduced from a lambda
// passed as std::function.
template <typename T>
T NotificationRepositoryImpl::readOrFail(const QString &failurePrefix, const std::function<T()> &read) const {
    try {
        return read();
    } catch (const ApiException &) {
        // Passes on the refusal that call() raises inside its reader, so its text stays "<method>
        // error: <error>" and gets no prefix.
        throw;
    } catch (...) {
        const QString text = failurePrefix + currentErrorText(std::current_exception());
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
}

QCoro::Task<QJsonObject> NotificationRepositoryImpl::call(QString method, QJsonObject payload, QString failurePrefix) {
    const QJsonObject reply = co_await m_client.send(method, payload, m_config.requestTimeout);
    // Just the reading of the reply is wrapped, not the send above. Capturing by reference is
    // sound here because the reader runs to its end before the coroutine returns.
    co_return readOrFail<QJsonObject>(failurePrefix, [&] {
        const QJsonObject body = objectOr(reply, QLatin1StringView("payload"));
        const QString error = stringOr(body, QLatin1StringView("error"));
        if (!error.isEmpty()) throw UnknownApiException(method + QStringLiteral(" error: ") + error);
        return body;
    });
}

namespace {
// A reply carries its record under `key`, or is the record itself.
QJsonObject notifyRecordOf(const QJsonObject &payload, QLatin1StringView key) {
    // Both {"mute": {...}} and a bare {...} give the same record. If the key holds null or another
    // kind of value, the whole payload is taken as the record.
    const QJsonValue inner = payload.value(key);
    return inner.isObject() ? inner.toObject() : payload;
}
} // namespace

QCoro::Task<NotificationSettingsSnapshot> NotificationRepositoryImpl::getSettings(std::optional<QString> conversationId,
                                                                                  std::optional<QString> spaceId) {
    const QString prefix = QStringLiteral("Failed to get notification settings: ");
    QJsonObject request;
    // Missing ids are left out rather than sent as null; with neither given, the request is an
    // empty object.
    if (spaceId) request.insert(QStringLiteral("space_id"), *spaceId);
    if (conversationId) request.insert(QStringLiteral("conversation_id"), *conversationId);
    const QJsonObject payload = co_await call(QStringLiteral("notify.settings.get"), request, prefix);
    co_return readOrFail<NotificationSettingsSnapshot>(prefix, [&] {
        NotificationSettingsSnapshot snapshot{NotificationSettings::fromJson(notifyRecordOf(payload, QLatin1StringView("settings"))), {}};
        // The mutes are read from the payload itself, beside the settings record and not inside
        // it. One entry that is not an object fails the whole snapshot.
        for (const QJsonValue &mute : arrayOr(payload, QLatin1StringView("mutes"))) {
            if (!mute.isObject()) throw JsonTypeError(QStringLiteral("mutes"), QStringLiteral("object"), kindName(mute));
            snapshot.mutes.append(MuteState::fromJson(mute.toObject()));
        }
        return snapshot;
    });
}

QCoro::Task<NotificationSettings> NotificationRepositoryImpl::updateSettings(std::optional<NotificationLevel> level,
                                                                             QString scope, QString scopeId,
                                                                             std::optional<QString> spaceId,
                                                                             std::optional<bool> suppressMentionsWhenMuted) {
    const QString prefix = QStringLiteral("Failed to update notification settings: ");
    // The space id is always present here, as null when none is given, whereas getSettings drops
    // the key.
    QJsonObject request{{QStringLiteral("scope"), scope},
                        {QStringLiteral("scope_id"), scopeId},
                        {QStringLiteral("space_id"), spaceId ? QJsonValue(*spaceId) : QJsonValue(QJsonValue::Null)}};
    // Unset options stay out of the request, which keeps "not given" apart from a real value: a
    // suppress flag of false is still sent as false.
    if (level) request.insert(QStringLiteral("level"), levelName(*level));
    if (suppressMentionsWhenMuted) request.insert(QStringLiteral("suppress_mentions_when_muted"), *suppressMentionsWhenMuted);
    const QJsonObject payload = co_await call(QStringLiteral("notify.settings.update"), request, prefix);
    co_return readOrFail<NotificationSettings>(
        prefix, [&] { return NotificationSettings::fromJson(notifyRecordOf(payload, QLatin1StringView("settings"))); });
}

QCoro::Task<MuteState> NotificationRepositoryImpl::setMute(qint64 durationSeconds, MuteScope scope, QString scopeId,
                                                           bool suppressMentionsWhenMuted) {
    const QString prefix = QStringLiteral("Failed to set mute: ");
    // The duration goes out as given, with no range check: 3600 is sent as "duration_seconds":
    // 3600. Unlike in updateSettings, the suppress flag is a plain bool and always sent.
    const QJsonObject request{{QStringLiteral("scope"), scopeName(scope)},
                              {QStringLiteral("scope_id"), scopeId},
                              {QStringLiteral("duration_seconds"), durationSeconds},
                              {QStringLiteral("suppress_mentions_when_muted"), suppressMentionsWhenMuted}};
    const QJsonObject payload = co_await call(QStringLiteral("notify.mute.set"), request, prefix);
    co_return readOrFail<MuteState>(prefix, [&] { return MuteState::fromJson(notifyRecordOf(payload, QLatin1StringView("mute"))); });
}

QCoro::Task<> NotificationRepositoryImpl::clearMute(MuteScope scope, QString scopeId) {
    const QJsonObject request{{QStringLiteral("scope"), scopeName(scope)}, {QStringLiteral("scope_id"), scopeId}};
    // The returned payload is dropped, but the await still matters: it is what brings a refusal or
    // a failed send to the caller.
    co_await call(QStringLiteral("notify.mute.clear"), request, QStringLiteral("Failed to clear mute: "));
}

// All three arguments are strings and the token comes before the transport, so a swapped pair
// would still compile.
QCoro::Task<> NotificationRepositoryImpl::upsertPushEndpoint(QString platform, QString token, QString transport) {
    const QJsonObject request{{QStringLiteral("platform"), platform},
                              {QStringLiteral("transport"), transport},
                              {QStringLiteral("token"), token}};
    co_await call(QStringLiteral("notify.push.endpoint.upsert"), request, QStringLiteral("Failed to upsert push endpoint: "));
}

QCoro::Task<> NotificationRepositoryImpl::deactivatePushEndpoint() {
    // The request is empty: it names neither a platform nor a token.
    co_await call(QStringLiteral("notify.push.endpoint.deactivate"), QJsonObject{},
                  QStringLiteral("Failed to deactivate push endpoint: "));
}

} // namespace vintorra
