/*
 * Turns a failed space.list payload into the exception to raise and the fields to log with it.
 * readSpaceListError trims the text fields, asks looksLikeConnectionRefused whether they describe
 * an outage and uses dialTarget to pull out the dialled address. It returns both parts, and
 * raising and logging are left to the caller.
 */
#include "data/repositories/space_list_error.h"

#include "core/utils/json_reader.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace vintorra {

namespace {

const QString kIpv6Loopback = QStringLiteral("[::1]");

// Keeps a missing field (none) apart from a blank one (empty text); orNull then writes the first
// as null and the second as "".
std::optional<QString> trimmedText(const QJsonObject &payload, const char *key) {
    auto value = json::optString(payload, QLatin1StringView(key));
    if (value) *value = value->trimmed();
    return value;
}

QJsonValue orNull(const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(); }

} // namespace

bool looksLikeConnectionRefused(const QString &text) {
    const QString lower = text.toLower();
    // The text was lowered first, so these markers must stay in lower case to match.
    return lower.contains(QLatin1StringView("connection refused")) || lower.contains(QLatin1StringView("dial tcp")) ||
           lower.contains(QLatin1StringView("error while dialing")) ||
           lower.contains(QLatin1StringView("grpc_code\":\"unavailable")) ||
           lower.contains(QLatin1StringView("grpc_code=unavailable"));
}

std::optional<QString> dialTarget(const QString &text) {
    // IPv6 needs the bracketed branch, since the second branch stops at the first colon.
    static const QRegularExpression target(QStringLiteral(R"((\[[^\]]+\]:\d+|[^:"]+:\d+))"));
    const QString marker = QStringLiteral("dial tcp ");
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return std::nullopt;
    // Anchored, so the address must follow the marker directly: "dial tcp chat:9000: refused"
    // gives "chat:9000", while "dial tcp failed: see chat:9000" gives none.
    const auto match = target.match(text, at + marker.size(), QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

std::optional<SpaceListError> readSpaceListError(const QJsonObject &payload) {
    const QString error = json::stringOr(payload, QLatin1StringView("error")).trimmed();
    if (error.isEmpty()) return std::nullopt;
    const std::optional<QString> code = trimmedText(payload, "grpc_code");
    const std::optional<QString> message = trimmedText(payload, "grpc_message");

    const QString combined =
        QStringLiteral("%1 %2 %3").arg(error, code.value_or(QString()), message.value_or(QString())).toLower();
    // The code is tested on its own because the combined text holds just its value, and a bare
    // "unavailable" matches none of the markers.
    const bool outage = (code && code->toLower() == QLatin1StringView("unavailable")) || looksLikeConnectionRefused(combined);

    // The log names the target found in the message; the outage details look in the message, else the error.
    const std::optional<QString> messageTarget = message ? dialTarget(*message) : std::nullopt;
    // What counts is whether there is a message, not whether it names a target: with message
    // "timeout" and error "dial tcp chat:9000", the details carry no target.
    const bool hasMessage = message && !message->isEmpty();
    const std::optional<QString> target = hasMessage ? messageTarget : dialTarget(error);

    SpaceListError out;
    if (outage) {
        QJsonObject underlying{{"error", error}, {"grpc_code", orNull(code)}, {"grpc_message", orNull(message)}};
        if (target) {
            underlying.insert("grpc_target", *target);
            if (target->startsWith(kIpv6Loopback))
                underlying.insert("hint", QStringLiteral("Chat gRPC endpoint is IPv6 loopback; verify service bind on ::1 "
                                                         "or switch gateway to 127.0.0.1."));
        }
        out.exception = std::make_shared<NetworkException>(
            QStringLiteral("The chat service is currently unavailable. Please try again."),
            ErrorDetails{code, QString::fromUtf8(QJsonDocument(underlying).toJson(QJsonDocument::Compact)), {}});
    } else {
        out.exception = std::make_shared<UnknownApiException>(
            error, ErrorDetails{code, QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), {}});
    }

    for (const char *key : {"msg_type", "request_id", "grpc_code", "grpc_method"}) {
        const QJsonValue value = payload.value(QLatin1StringView(key));
        if (!value.isUndefined() && !value.isNull()) out.logContext.insert(QLatin1StringView(key), value);
    }
    if (message) out.logContext.insert("grpc_message", *message);
    // Set for outages and other failures alike, but from the message alone, so an address found in
    // the error text reaches the outage details and not this context.
    if (messageTarget) {
        out.logContext.insert("grpc_target", *messageTarget);
        if (messageTarget->startsWith(kIpv6Loopback))
            out.logContext.insert("hint", QStringLiteral("Service might not listen on IPv6 localhost (::1)"));
    }
    return out;
}

} // namespace vintorra
