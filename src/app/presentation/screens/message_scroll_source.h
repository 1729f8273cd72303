#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// What the main screen's message scrolling needs of the messages holder and the conversation
// list: the open conversation's loaded messages in list order (position 0 is the newest, shown at
// the bottom), paging of older ones, loading around a message, and the attention marker. Messages
// are known by id and by their per-conversation position "msg_index". The messages holder offers
// this through a small adapter once it exists.
class MessageScrollSource {
public:
    virtual ~MessageScrollSource() = default;

    // The conversation the list shows; none while nothing is selected.
    virtual std::optional<QString> selectedConversationId() const = 0;

    virtual int messageCount() const = 0;
    // Older messages remain on the service (the list then ends with a loading row).
    virtual bool hasMoreOlder() const = 0;
    virtual bool isLoadingOlder() const = 0;
    virtual std::optional<int> positionOfMessage(const QString &messageId) const = 0;
    virtual std::optional<int> positionOfMsgIndex(qint64 msgIndex) const = 0;
    virtual QString messageIdAt(int position) const = 0;
    // "msg_index" of the oldest loaded message (the last of the list); none when the list is empty.
    virtual std::optional<qint64> oldestLoadedMsgIndex() const = 0;
    // A message known to the holder even when it is not in the loaded list: its "msg_index".
    virtual std::optional<qint64> findMsgIndexOfMessage(const QString &messageId) const = 0;

    // Pages older messages in, before `beforeMsgIndex` (none: from the newest).
    virtual QCoro::Task<> loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex) = 0;
    // Replaces the loaded window with the messages around `msgIndex`.
    virtual QCoro::Task<> loadMessagesAround(QString conversationId, qint64 msgIndex) = 0;

    // "msg_index" of the earliest message that still needs the user's attention; 0 when none.
    virtual qint64 combinedAttentionCursorMsgIndex() const = 0;
    virtual void dismissAttentionOnClick() = 0;
};

} // namespace vintorra
