#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

enum class MemeContentType { gif, sticker, clip, meme };

// "gif", "sticker", "clip", "meme"; any other or missing value reads as gif.
MemeContentType memeContentTypeFromWire(const QJsonValue &value);
QString memeContentTypeName(MemeContentType type);

// A catalogue item attached to a message (by reference when it has no file id).
struct MemeAttachment {
    QString itemId;
    QString fileId;
    MemeContentType type = MemeContentType::gif;
    QString provider;
    QString title;
    QString originalUrl;
    QString thumbnailUrl;
    qint64 width = 0;
    qint64 height = 0;
    QString mimeType;

    // An entry of a message's "attachments" whose "type" is "meme".
    static MemeAttachment fromJson(const QJsonObject &json);
    // By reference: exactly {"type": "meme", "item_id"}; otherwise the file form.
    QJsonObject toJson() const;

    QString identity() const { return fileId.isEmpty() ? itemId : fileId; }
    bool operator==(const MemeAttachment &other) const { return identity() == other.identity(); }
};

// One item of the meme catalogue.
struct ContentItem {
    QString id;
    QString externalId;
    QString provider;
    MemeContentType contentType = MemeContentType::gif;
    QString title;
    QStringList tags;
    QString originalUrl;
    QString previewUrl;
    QString thumbnailUrl;
    qint64 width = 0;
    qint64 height = 0;
    QString mimeType;
    qint64 fileSize = 0;
    bool isFavorite = false;
    std::optional<QDateTime> cachedAt;

    static ContentItem fromJson(const QJsonObject &json);
    ContentItem copyWith(bool favorite) const {
        ContentItem c = *this;
        c.isFavorite = favorite;
        return c;
    }
    bool operator==(const ContentItem &other) const { return id == other.id; }
};

struct MemePageResult {
    QList<ContentItem> items;
    int page = 0;
    bool hasMore = false;
};

} // namespace vintorra
