#include "domain/entities/space_limits.h"

#include "core/utils/json_reader.h"
#include "domain/entities/json_text.h"

#include <QJsonArray>

namespace vintorra {

using json::optIntTruncated;

SpaceLimits SpaceLimits::fromJson(const QJsonObject &json) {
    SpaceLimits limits;
    limits.avatarMaxSize = optIntTruncated(json, QLatin1StringView("avatar_max_size"));
    limits.chatFileMaxSize = optIntTruncated(json, QLatin1StringView("chat_file_max_size"));
    // The service has spelled this key three ways; the first one present wins.
    for (const char *key : {"chat_attachment_max_count", "chat_attachments_max_count", "chat_max_attachments"}) {
        limits.chatAttachmentMaxCount = optIntTruncated(json, QLatin1StringView(key));
        if (limits.chatAttachmentMaxCount) break;
    }
    limits.allowedMimeTypes = json::textList(json, QLatin1StringView("allowed_mime_types"));
    limits.storageQuota = optIntTruncated(json, QLatin1StringView("storage_quota"));
    limits.storageUsage = optIntTruncated(json, QLatin1StringView("storage_usage"));
    return limits;
}

QJsonObject SpaceLimits::toJson() const {
    QJsonObject out;
    if (avatarMaxSize) out.insert("avatar_max_size", *avatarMaxSize);
    if (chatFileMaxSize) out.insert("chat_file_max_size", *chatFileMaxSize);
    if (chatAttachmentMaxCount) out.insert("chat_attachment_max_count", *chatAttachmentMaxCount);
    out.insert("allowed_mime_types", QJsonArray::fromStringList(allowedMimeTypes));
    if (storageQuota) out.insert("storage_quota", *storageQuota);
    if (storageUsage) out.insert("storage_usage", *storageUsage);
    return out;
}

} // namespace vintorra
