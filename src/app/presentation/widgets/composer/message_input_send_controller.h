#pragma once

#include "domain/entities/meme_attachment.h"
#include "domain/entities/mention.h"
#include "domain/entities/message_parts.h"
#include "domain/entities/outgoing_attachment.h"
#include "presentation/providers/messages/messages_provider.h"

#include <QList>

namespace vintorra {

// What the composer hands the message list: the attachments of a new message and the edit of a
// stored one. Holds no state.
class MessageInputSendController {
public:
    // The picked memes, then the files whose uploads are ready.
    static QList<OutgoingAttachment> newMessageAttachments(const QList<MemeAttachment> &memes,
                                                           const QList<FileAttachment> &files);
    // The kept lists travel only when the user changed them; the mentions always do.
    static MessageEdit edit(bool attachmentsChanged, const QList<FileAttachment> &files, const QList<MemeAttachment> &memes,
                            const QList<MentionDetail> &mentions);
};

} // namespace vintorra
