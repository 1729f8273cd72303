#pragma once

#include "domain/entities/message.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class ThreadProvider;

// A message's thread action, wherever a message list offers it: a message with a thread opens that
// thread (its pinned-unread mark cleared); a guest call's notice is its call's thread already,
// under its own id; any other message gets a thread started on it, then opened. Answers the text of
// a failed start ("Failed to create thread: " and the holder's reason), none otherwise. Both holders
// live as long as the application.
QCoro::Task<std::optional<QString>> openThreadOfMessage(Message message, ConversationsProvider *conversations,
                                                        ThreadProvider *threads);

} // namespace vintorra
