/*
 * Turns the server's JSON answer to an account deletion request into a typed result. Each field is
 * read on its own, so the success flag is not derived from the presence of an error.
 */
#include "domain/entities/account_delete_result.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

namespace {
std::optional<QDateTime> parseTime(const QJsonValue &value) {
    // A missing key yields an undefined value, which is not a string, so absent, null and empty
    // times all end as no time.
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return DateTimeParser::parseIso(value.toString());
}
} // namespace

AccountDeleteResult AccountDeleteResult::fromJson(const QJsonObject &payload) {
    using namespace vintorra::json;
    AccountDeleteResult result;
    if (auto error = optString(payload, QLatin1StringView("error")); error && !error->isEmpty()) result.errorMessage = error;
    result.success = boolOr(payload, QLatin1StringView("success"));
    result.scheduledFor = parseTime(payload.value(QLatin1StringView("scheduled_for")));
    result.restoreUntil = parseTime(payload.value(QLatin1StringView("restore_until")));
    // Entries that are not objects are skipped; the rest keep their order.
    for (const QJsonValue &entry : arrayOr(payload, QLatin1StringView("blocking_spaces")))
        if (entry.isObject()) result.blockingSpaces.append(BlockingSpace::fromJson(entry.toObject()));
    // An empty code counts as none, as with the message above.
    if (auto code = optString(payload, QLatin1StringView("error_code")); code && !code->isEmpty()) result.errorCode = code;
    return result;
}

} // namespace vintorra
