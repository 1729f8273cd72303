#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// One entry of the update feed: the newest Windows build.
struct AppUpdateInfo {
    QString version;
    std::optional<QString> buildNumber;
    QString downloadUrl;
    std::optional<qint64> fileSize;  // bytes; the download must have exactly this size when given
    std::optional<QString> releaseNotes;
    bool mandatory = false;
    // Lower-case hex SHA-256 of the archive, when the feed publishes one ("sha256").
    std::optional<QString> sha256;

    // Reads the feed's "windows" object. Missing texts read as empty, a missing "mandatory" as false;
    // a value of another JSON kind fails (json::JsonTypeError), and so does a "sha256" that is not
    // 64 hex digits.
    static AppUpdateInfo fromJson(const QJsonObject &json);
};

} // namespace vintorra
