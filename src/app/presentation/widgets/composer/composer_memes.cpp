/*
 * Converts between catalogue items, message attachments and the QVariantMap rows the composer's
 * strip shows. The functions keep no state: the caller owns the lists, and only addOnce changes
 * one. The map keys are the contract with the view, so renaming one here means renaming it there.
 */
#include "presentation/widgets/composer/composer_memes.h"

#include <QVariantMap>

namespace vintorra::composermemes {

MemeAttachment attachmentFor(const ContentItem &item) {
    MemeAttachment m;
    m.itemId = item.id;
    m.type = item.contentType;
    m.provider = item.provider;
    m.title = item.title;
    m.originalUrl = item.originalUrl;
    // The preview stands in for a missing thumbnail; if both are empty, chipRows falls back once
    // more, to the original URL.
    m.thumbnailUrl = item.thumbnailUrl.isEmpty() ? item.previewUrl : item.thumbnailUrl;
    m.width = item.width;
    m.height = item.height;
    m.mimeType = item.mimeType;
    return m;
}

bool addOnce(QList<MemeAttachment> &memes, const MemeAttachment &meme) {
    // False means either a duplicate or a meme with no identity, which is refused even for an
    // empty list.
    if (meme.identity().isEmpty() || memes.contains(meme)) return false;
    memes.append(meme);
    return true;
}

QVariantList chipRows(const QList<MemeAttachment> &memes) {
    QVariantList rows;
    for (const MemeAttachment &m : memes)
        rows.append(QVariantMap{{"itemId", m.identity()},
                                {"title", m.title},
                                {"thumbnailUrl", m.thumbnailUrl.isEmpty() ? m.originalUrl : m.thumbnailUrl},
                                {"isSticker", m.type == MemeContentType::sticker}});
    return rows;
}

QVariantList fileCardRows(const QList<FileAttachment> &files) {
    // PDF must match exactly, the others by prefix, and case counts: "image/png" gives "image",
    // "application/zip" gives "file".
    const auto iconOf = [](const QString &mime) {
        if (mime.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
        if (mime == QLatin1String("application/pdf")) return QStringLiteral("pdf");
        if (mime.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
        if (mime.startsWith(QLatin1String("audio/"))) return QStringLiteral("audio");
        return QStringLiteral("file");
    };
    QVariantList rows;
    // The URL is dereferenced only once hasDirectUrl() holds; other files get an empty pictureUrl,
    // so every row has the same keys.
    for (const FileAttachment &f : files)
        rows.append(QVariantMap{{"fileId", f.fileId},
                                {"name", f.fileName},
                                {"sizeText", f.fileSizeFormatted()},
                                {"icon", iconOf(f.mimeType)},
                                {"pictureUrl", f.isMeme() && f.hasDirectUrl() ? *f.url : QString()}});
    return rows;
}

} // namespace vintorra::composermemes
