/*
 * Holds a picture for the viewer in one of two shapes and lists a conversation's pictures for
 * paging. The factories set `kind`, and the accessors branch on it to choose between the
 * attachment and the address fields, so the other shape's fields stay at their defaults. toMap and
 * fromMap carry a picture through a plain map, and fromMap rebuilds it with the same factories.
 * conversationGallery turns message attachments into these pictures and finds the page to open.
 */
#include "presentation/widgets/media/viewable_image.h"

#include "core/utils/file_naming.h"
#include "core/utils/file_utils.h"
#include "presentation/utils/attachment_rules.h"
#include "presentation/widgets/media/image_viewer_rules.h"

#include <QJsonObject>

namespace vintorra {

ViewableImage ViewableImage::ofFile(FileAttachment attachment) {
    ViewableImage image;
    image.kind = Kind::file;
    image.attachment = std::move(attachment);
    return image;
}

ViewableImage ViewableImage::ofUrl(QString url, QString title, QString mimeType) {
    ViewableImage image;
    image.kind = Kind::url;
    image.url = std::move(url);
    image.title = std::move(title);
    image.urlMimeType = std::move(mimeType);
    return image;
}

QString ViewableImage::displayName() const {
    if (kind == Kind::file) return attachment.fileName;
    return title.isEmpty() ? QStringLiteral("Мем") : title;
}

QString ViewableImage::mimeType() const { return kind == Kind::file ? attachment.mimeType : urlMimeType; }

std::optional<QString> ViewableImage::fileId() const {
    if (kind == Kind::file) return attachment.fileId;
    return std::nullopt;
}

QString ViewableImage::sizeText() const { return kind == Kind::file ? FileUtils::formatFileSize(attachment.fileSize) : QString(); }

QString ViewableImage::saveName() const { return kind == Kind::file ? attachment.fileName : memeFileName(title, urlMimeType); }

bool ViewableImage::isGif() const { return imageviewer::isGif(mimeType(), displayName()); }

QVariantMap ViewableImage::toMap() const {
    if (kind == Kind::url)
        return {{"kind", "url"}, {"url", url}, {"title", title}, {"mimeType", urlMimeType}};
    QVariantMap map = attachment.toJson().toVariantMap();
    // Inserted after the attachment's own keys, so it replaces a "kind" among them; fromMap tells
    // the two shapes apart by this value.
    map.insert("kind", "file");
    return map;
}

std::optional<ViewableImage> ViewableImage::fromMap(const QVariantMap &map) {
    const QString kind = map.value("kind").toString();
    if (kind == QLatin1StringView("url")) {
        const QString address = map.value("url").toString();
        if (address.isEmpty()) return std::nullopt;
        return ofUrl(address, map.value("title").toString(), map.value("mimeType").toString());
    }
    if (kind == QLatin1StringView("file")) {
        FileAttachment attachment = FileAttachment::fromJson(QJsonObject::fromVariantMap(map));
        // A file map without an id is refused, just as an address map without an address is.
        if (attachment.fileId.isEmpty()) return std::nullopt;
        return ofFile(std::move(attachment));
    }
    return std::nullopt;
}

namespace imageviewer {

Gallery conversationGallery(const QList<const Message *> &newestFirst, const QString &messageId, int imageIndex) {
    Gallery gallery;
    bool found = false;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const Message *message = *it;
        if (!message || message->isDeleted) continue;
        const QList<FileAttachment> images = attachmentrules::classify(message->attachments).images;
        for (int i = 0; i < images.size(); ++i) {
            const FileAttachment &image = images[i];
            const bool openable = image.status == FileAttachmentStatus::ready;
            // `i` counts the message's pictures including those not ready, so the match is made
            // before they are skipped, and `start` is the number of pages gathered so far rather
            // than `i`. With 4 earlier pages and a message holding ready, uploading, ready,
            // opening index 2 gives start 5.
            if (message->id == messageId && i == imageIndex) {
                if (!openable) return {};
                found = true;
                gallery.start = int(gallery.images.size());
            }
            if (!openable) continue;
            // The dereference of `url` relies on isLinkedMeme holding only for an attachment that
            // has an address.
            gallery.images << (attachmentrules::isLinkedMeme(image)
                                   ? ViewableImage::ofUrl(*image.url, image.fileName, image.mimeType)
                                   : ViewableImage::ofFile(image));
        }
    }
    if (!found) return {};
    return gallery;
}

} // namespace imageviewer

} // namespace vintorra
