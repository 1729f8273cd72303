/*
 * Reads meme attachments and catalogue items from JSON and writes attachments back. An attachment
 * has two written forms, chosen by whether it has a file id, and fromJson accepts the keys of
 * both. Where two keys can supply a field, the presence of the preferred key decides, not whether
 * its value is usable.
 */
#include "domain/entities/meme_attachment.h"

#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra {

using namespace vintorra::json;

MemeContentType memeContentTypeFromWire(const QJsonValue &value) {
    // A value that is not a text becomes an empty string, which matches no name below and so ends
    // as gif.
    const QString text = value.isString() ? value.toString() : QString();
    if (text == QLatin1StringView("sticker")) return MemeContentType::sticker;
    if (text == QLatin1StringView("clip")) return MemeContentType::clip;
    if (text == QLatin1StringView("meme")) return MemeContentType::meme;
    return MemeContentType::gif;
}

QString memeContentTypeName(MemeContentType type) {
    switch (type) {
    case MemeContentType::sticker: return QStringLiteral("sticker");
    case MemeContentType::clip: return QStringLiteral("clip");
    case MemeContentType::meme: return QStringLiteral("meme");
    case MemeContentType::gif: break;
    }
    return QStringLiteral("gif");
}

MemeAttachment MemeAttachment::fromJson(const QJsonObject &json) {
    MemeAttachment m;
    m.itemId = stringOr(json, QLatin1StringView("item_id"));
    m.fileId = stringOr(json, QLatin1StringView("file_id"));
    // A "content_type" that is present but null or unknown still wins and reads as gif;
    // "file_type" is then not consulted.
    m.type = memeContentTypeFromWire(json.contains(QLatin1StringView("content_type")) ? json.value(QLatin1StringView("content_type"))
                                                                                      : json.value(QLatin1StringView("file_type")));
    m.provider = stringOr(json, QLatin1StringView("provider"));
    // An empty "title" that is present stays empty; "file_name" serves just when the key is
    // missing.
    m.title = json.contains(QLatin1StringView("title")) ? stringOr(json, QLatin1StringView("title"))
                                                         : stringOr(json, QLatin1StringView("file_name"));
    m.originalUrl = stringOr(json, QLatin1StringView("original_url"));
    m.thumbnailUrl = stringOr(json, QLatin1StringView("thumbnail_url"));
    m.width = intTruncatedOr(json, QLatin1StringView("width"));
    m.height = intTruncatedOr(json, QLatin1StringView("height"));
    m.mimeType = stringOr(json, QLatin1StringView("mime_type"));
    return m;
}

QJsonObject MemeAttachment::toJson() const {
    // Either form reads back with the same identity(), the item id here and the file id below. The
    // file form leaves out item id and provider and writes "file_type" as "meme", so a gif written
    // this way reads back with the type meme.
    if (fileId.isEmpty()) return {{"type", "meme"}, {"item_id", itemId}};
    return {{"type", "meme"},
            {"file_id", fileId},
            {"file_type", "meme"},
            {"file_name", title},
            {"mime_type", mimeType},
            {"width", width},
            {"height", height},
            {"original_url", originalUrl},
            {"thumbnail_url", thumbnailUrl}};
}

ContentItem ContentItem::fromJson(const QJsonObject &json) {
    ContentItem c;
    c.id = stringOr(json, QLatin1StringView("id"));
    c.externalId = stringOr(json, QLatin1StringView("external_id"));
    c.provider = stringOr(json, QLatin1StringView("provider"));
    c.contentType = memeContentTypeFromWire(json.value(QLatin1StringView("content_type")));
    c.title = stringOr(json, QLatin1StringView("title"));
    // Tags are read leniently: a number such as 5 becomes the text "5" instead of failing the
    // item.
    for (const QJsonValue &tag : arrayOr(json, QLatin1StringView("tags")))
        c.tags.append(tag.isString() ? tag.toString() : tag.toVariant().toString());
    c.originalUrl = stringOr(json, QLatin1StringView("original_url"));
    c.previewUrl = stringOr(json, QLatin1StringView("preview_url"));
    c.thumbnailUrl = stringOr(json, QLatin1StringView("thumbnail_url"));
    c.width = intTruncatedOr(json, QLatin1StringView("width"));
    c.height = intTruncatedOr(json, QLatin1StringView("height"));
    c.mimeType = stringOr(json, QLatin1StringView("mime_type"));
    c.fileSize = intTruncatedOr(json, QLatin1StringView("file_size"));
    c.isFavorite = boolOr(json, QLatin1StringView("is_favorite"));
    const QJsonValue cached = json.value(QLatin1StringView("cached_at"));
    if (cached.isString()) {
        const QDateTime at = QDateTime::fromString(cached.toString(), Qt::ISODateWithMs);
        // A time that does not parse leaves cachedAt unset, so the item is still read.
        if (at.isValid()) c.cachedAt = at;
    }
    return c;
}

} // namespace vintorra
