#pragma once

#include "domain/entities/meme_attachment.h"
#include "domain/entities/message_parts.h"

#include <QList>
#include <QVariantList>

namespace vintorra::composermemes {

// A chosen catalogue item as the message carries it: by reference (no file id), with what the
// other side needs to show it before the service has stored it.
MemeAttachment attachmentFor(const ContentItem &item);

// Adds the meme unless the list already holds it (same identity); true when added.
bool addOnce(QList<MemeAttachment> &memes, const MemeAttachment &meme);

// The composer's chips: {itemId, title, thumbnailUrl, isSticker} per meme.
QVariantList chipRows(const QList<MemeAttachment> &memes);

// The edited message's files, after its memes in the same strip: {fileId, name, sizeText, icon,
// pictureUrl}. A meme stored as a file with an address of its own shows as that picture; every other
// file, pictures included, as a card with its name and size ("image", "pdf", "video", "audio" or
// "file" for the icon).
QVariantList fileCardRows(const QList<FileAttachment> &files);

} // namespace vintorra::composermemes
