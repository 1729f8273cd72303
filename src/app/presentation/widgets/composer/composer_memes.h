#pragma once

#include "domain/entities/meme_attachment.h"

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

} // namespace vintorra::composermemes
