#pragma once

#include "domain/entities/message.h"

namespace vintorra {

// A loaded message as it shows once deleted (by its author here, by a frame, or as the catch-up
// brings it): no text and no files, while its place, reactions and thread stay.
inline Message deletedCopyOf(const Message &message) {
    Message::Changes c;
    c.text = QString();
    c.isDeleted = true;
    c.attachments = QList<FileAttachment>();
    return message.copyWith(c);
}

} // namespace vintorra
