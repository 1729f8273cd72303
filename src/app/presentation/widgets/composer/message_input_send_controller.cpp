/*
 * Packs the composer's attachments and mentions into the values passed on for a new message or an
 * edit, by plain copying with no checks of its own.
 */
#include "presentation/widgets/composer/message_input_send_controller.h"

namespace vintorra {

QList<OutgoingAttachment> MessageInputSendController::newMessageAttachments(const QList<MemeAttachment> &memes,
                                                                             const QList<FileAttachment> &files) {
    QList<OutgoingAttachment> out;
    out.reserve(memes.size() + files.size());
    for (const MemeAttachment &m : memes) out.append(OutgoingAttachment::of(m));
    for (const FileAttachment &f : files) out.append(OutgoingAttachment::of(f));
    return out;
}

MessageEdit MessageInputSendController::edit(bool attachmentsChanged, const QList<FileAttachment> &files,
                                             const QList<MemeAttachment> &memes, const QList<MentionDetail> &mentions) {
    MessageEdit edit;
    edit.attachmentsChanged = attachmentsChanged;
    // Without a change both lists stay as MessageEdit leaves them, and the flag lets the receiver
    // tell that from lists the user emptied.
    if (attachmentsChanged) {
        edit.fileAttachments = files;
        edit.memeAttachments = memes;
    }
    edit.mentionDetails = mentions;
    return edit;
}

} // namespace vintorra
