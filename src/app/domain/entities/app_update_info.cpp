/*
 * Builds an update record from one feed object, key by key; a reader that throws on the way leaves
 * the caller with no record.
 */
#include "domain/entities/app_update_info.h"

#include "core/utils/json_reader.h"

#include <QRegularExpression>

namespace vintorra {

AppUpdateInfo AppUpdateInfo::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    AppUpdateInfo info;
    info.version = stringOr(json, QLatin1StringView("version"));
    info.buildNumber = stringOr(json, QLatin1StringView("build_number"));
    info.downloadUrl = stringOr(json, QLatin1StringView("download_url"));
    info.fileSize = optInt(json, QLatin1StringView("file_size"));
    info.releaseNotes = optString(json, QLatin1StringView("release_notes"));
    info.mandatory = boolOr(json, QLatin1StringView("mandatory"));
    if (auto digest = optString(json, QLatin1StringView("sha256"))) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
        if (!hex.match(*digest).hasMatch())
            throw JsonTypeError(QStringLiteral("sha256"), QStringLiteral("64 hex digits"), *digest);
        // The pattern lets capital digits through, so they are folded here to keep the field's
        // lower-case rule: a digest beginning "AB12" is stored beginning "ab12".
        info.sha256 = digest->toLower();
    }
    return info;
}

} // namespace vintorra
