#pragma once

#include "domain/entities/conversation_frames.h"

#include <QList>
#include <QString>

namespace vintorra {

// What starting a thread takes of its root message: where it is, who wrote it, its text (the
// thread's first title) and whom it mentions (they are asked into the thread).
struct ThreadRootMessage {
    QString id;
    QString conversationId;
    QString authorId;
    QString text;
    QList<MentionDetail> mentions;
};

} // namespace vintorra
