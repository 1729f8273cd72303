#pragma once

#include "domain/entities/meme_attachment.h"
#include "domain/entities/message_parts.h"

#include <variant>

namespace vintorra {

// One attachment a send or an edit hands to the service: a file uploaded for the message (or kept
// by the edited one), or a meme. The record only says what is attached; the form each request
// writes it in belongs to the message repository (a new message names a meme by its whole
// catalogue item, an edit names the memes it keeps as they are stored).
struct OutgoingAttachment {
    std::variant<FileAttachment, MemeAttachment> item;

    static OutgoingAttachment of(FileAttachment file) { return {std::move(file)}; }
    static OutgoingAttachment of(MemeAttachment meme) { return {std::move(meme)}; }

    const FileAttachment *file() const { return std::get_if<FileAttachment>(&item); }
    const MemeAttachment *meme() const { return std::get_if<MemeAttachment>(&item); }
};

} // namespace vintorra
