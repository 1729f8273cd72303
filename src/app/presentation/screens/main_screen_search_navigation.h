#pragma once

#include "domain/entities/search_message_result.h"

#include <QObject>
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;
class ConversationsProvider;
class MessagesProvider;
class SnackBarService;
class SpaceListSource;

// The main screen's way from a search result to its place: selects the hit's conversation (a thread
// that is in no list becomes an ad-hoc conversation), loads the messages around the hit, and asks
// the message list to scroll to it and highlight it, or says "Сообщение больше недоступно." when it
// is gone. While it loads it keeps the main screen from loading the same conversation on its own
// (the suppression), so the conversation is loaded once; only the newest navigation's end lifts it.
class MainScreenSearchNavigation : public QObject {
    Q_OBJECT
public:
    static constexpr int kGoneNoticeMs = 4000;
    static constexpr int kScrollToNewestDelayMs = 100;

    MainScreenSearchNavigation(Clock &clock, SpaceListSource *spaces, ConversationsProvider *conversations, MessagesProvider *messages,
                               SnackBarService *snackBar, QObject *parent = nullptr);

    QCoro::Task<> openGlobalSearchResult(SearchMessageResult hit);
    QCoro::Task<> openConversationFromGlobalSearch(QString conversationId);

    int beginAutoLoadSuppression(const QString &conversationId);
    void endAutoLoadSuppression(int token);
    // The main screen's conversation listener skips loading this one.
    bool suppresses(const QString &conversationId) const { return m_suppressed && *m_suppressed == conversationId; }

signals:
    // The list should bring this message into view and highlight it.
    void scrollToMessageRequested(const QString &messageId);
    void scrollToBottomRequested();

private:
    QCoro::Task<> waitForLoad();

    Clock &m_clock;
    QPointer<SpaceListSource> m_spaces;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<MessagesProvider> m_messages;
    QPointer<SnackBarService> m_snackBar;
    std::optional<QString> m_suppressed;
    int m_suppressionCounter = 0;
};

} // namespace vintorra
