#pragma once

#include "core/exceptions/api_exception.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace vintorra {

// How a "space.list" payload that carries an "error" is read. Backend outages (gRPC unavailable,
// a refused dial) become a NetworkException with a user-facing text; anything else an
// UnknownApiException with the service's text.
struct SpaceListError {
    std::shared_ptr<const ApiException> exception;
    QJsonObject logContext;  // what the error log line carries beside the message
};

// None when the payload's "error" is missing or blank. Fails (json::JsonTypeError) when "error",
// "grpc_code" or "grpc_message" is not text.
std::optional<SpaceListError> readSpaceListError(const QJsonObject &payload);

// Whether a failure text names a refused or unreachable backend (compared in lower case).
bool looksLikeConnectionRefused(const QString &text);

// The "host:port" (or "[addr]:port") after the first "dial tcp " in the text, when there is one.
std::optional<QString> dialTarget(const QString &text);

} // namespace vintorra
