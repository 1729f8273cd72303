#pragma once

#include "domain/entities/message.h"
#include "domain/entities/message_parts.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vintorra {

// One picture the image viewer can show: a message's file (bytes from the file service's cache) or
// a picture known only by its address (a meme; bytes from the network image cache).
struct ViewableImage {
    enum class Kind { file, url };

    Kind kind = Kind::file;
    FileAttachment attachment;  // a file
    QString url;                // an address: the full-size picture
    QString title;              // an address: may be empty
    QString urlMimeType;        // an address

    static ViewableImage ofFile(FileAttachment attachment);
    static ViewableImage ofUrl(QString url, QString title, QString mimeType);

    QString displayName() const;  // the file's name; the title, or "Мем" without one
    QString mimeType() const;
    std::optional<QString> fileId() const;
    QString sizeText() const;  // the file's size; empty for an address
    // The name a save starts from: the file's own, or the title made a safe image name ("meme" without one).
    QString saveName() const;
    bool isGif() const;

    // The form views pass around: {"kind": "file", …the attachment's wire keys} or
    // {"kind": "url", "url", "title", "mimeType"}. None for a map of neither shape.
    QVariantMap toMap() const;
    static std::optional<ViewableImage> fromMap(const QVariantMap &map);
};

namespace imageviewer {

// What the viewer pages through when a message's picture is opened: every picture of the list that
// can be shown (not still uploading nor failed; pictures of deleted messages are gone), oldest
// first, each message's in its own order, and the page of the picture opened (the `imageIndex`-th
// picture of message `messageId`). No pages when that picture is not among them.
struct Gallery {
    QList<ViewableImage> images;
    int start = 0;
};
Gallery conversationGallery(const QList<const Message *> &newestFirst, const QString &messageId, int imageIndex);

} // namespace imageviewer

} // namespace vintorra
