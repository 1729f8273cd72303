#pragma once

#include "core/events/event_bus.h"

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class PushNotificationTappedEvent;
class SpacesProvider;
class ThreadProvider;

// Opens the place a clicked notification points to: its space, its conversation and, for a reply
// in a thread, the thread. A click before the spaces are loaded (also the click that started the
// program) waits for the first space load; of several, the last one wins.
//
// Opening a thread in another space waits until that space's conversations are loaded. The wait
// ends, without opening anything, when the user goes elsewhere meanwhile (another space or another
// conversation): a thread popping up after the user moved on would pull them back.
class PushDeepLinkHandler : public QObject {
    Q_OBJECT
public:
    PushDeepLinkHandler(EventBus &bus, SpacesProvider &spaces, ConversationsProvider &conversations,
                        ThreadProvider &threads, QObject *parent = nullptr);
    ~PushDeepLinkHandler() override;

    void initialize();
    void setPendingDeepLink(const QString &conversationId, const QString &spaceId,
                            std::optional<QString> parentConversationId);
    // Whether a thread-open waits for a space's conversations.
    bool isWaitingForSpace() const { return m_waiting.has_value(); }

private:
    struct Target {
        QString conversationId;
        QString spaceId;
        std::optional<QString> parentConversationId;
    };
    void handleTap(const PushNotificationTappedEvent &event);
    void navigateTo(const Target &target);
    void checkWaiting();
    void dropWaiting();
    QCoro::Task<> openThread(QString threadId, QString parentId);

    EventBus &m_bus;
    SpacesProvider &m_spaces;
    ConversationsProvider &m_conversations;
    ThreadProvider &m_threads;
    std::optional<Target> m_pending;
    std::optional<Target> m_waiting;
    // The waiting thread's parent conversation has been shown in its space.
    bool m_parentShown = false;
    // Grows with every navigation: a thread record that arrives for an older one is dropped.
    quint64 m_navigation = 0;
    Subscription m_taps;
    Subscription m_spacesLoaded;
};

} // namespace vintorra
