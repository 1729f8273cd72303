/*
 * Turns a tapped notification into a selected space and conversation and, for a thread reply, an
 * opened thread. While the space list is empty the target rests in m_pending until
 * SpacesLoadedEvent replays it. navigateTo acts at once in the selected space; otherwise it
 * switches spaces and leaves a thread target in m_waiting, which provider signals push forward
 * through checkWaiting. The counter m_navigation ties each asynchronous openThread to the
 * navigation that started it. Taps and space loads are heard only after initialize.
 */
#include "presentation/navigation/push_deep_link_handler.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"
#include "domain/entities/message.h"
#include "domain/events/notification_events.h"
#include "domain/events/space_events.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/providers/thread_provider.h"

#include <QDebug>
#include <QPointer>

namespace vintorra {

PushDeepLinkHandler::PushDeepLinkHandler(EventBus &bus, SpacesProvider &spaces, ConversationsProvider &conversations,
                                         ThreadProvider &threads, QObject *parent)
    : QObject(parent), m_bus(bus), m_spaces(spaces), m_conversations(conversations), m_threads(threads) {
    connect(&m_conversations, &ConversationsProvider::statusChanged, this, &PushDeepLinkHandler::checkWaiting);
    connect(&m_conversations, &ConversationsProvider::currentSpaceChanged, this, &PushDeepLinkHandler::checkWaiting);
    connect(&m_conversations, &ConversationsProvider::selectedConversationChanged, this, &PushDeepLinkHandler::checkWaiting);
    connect(&m_spaces, &SpacesProvider::selectedSpaceChanged, this, &PushDeepLinkHandler::checkWaiting);
}

PushDeepLinkHandler::~PushDeepLinkHandler() = default;

void PushDeepLinkHandler::initialize() {
    m_taps = m_bus.on<PushNotificationTappedEvent>(this, [this](const PushNotificationTappedEvent &e) { handleTap(e); });
    m_spacesLoaded = m_bus.on<SpacesLoadedEvent>(this, [this](const SpacesLoadedEvent &) {
        if (!m_pending) return;
        // Copied and cleared before navigating, so a later SpacesLoadedEvent does not repeat the
        // jump.
        const Target target = *m_pending;
        m_pending.reset();
        navigateTo(target);
    });
}

void PushDeepLinkHandler::setPendingDeepLink(const QString &conversationId, const QString &spaceId,
                                             std::optional<QString> parentConversationId) {
    m_pending = Target{conversationId, spaceId, std::move(parentConversationId)};
}

void PushDeepLinkHandler::handleTap(const PushNotificationTappedEvent &event) {
    if (event.conversationId.isEmpty() || event.spaceId.isEmpty()) return;
    const Target target{event.conversationId, event.spaceId, event.parentConversationId};
    if (m_spaces.spaces().isEmpty()) {
        m_pending = target;
        return;
    }
    navigateTo(target);
}

void PushDeepLinkHandler::navigateTo(const Target &target) {
    // The new count makes any openThread still awaiting its data give up, and the reset drops a
    // thread that waited for another space.
    ++m_navigation;
    m_waiting.reset();
    // For a thread reply the conversation list must show the parent: with parent "p" and
    // conversation "t", "p" is selected and "t" is opened as the thread.
    const QString shown = target.parentConversationId.value_or(target.conversationId);
    if (m_spaces.selectedSpaceId() == target.spaceId) {
        m_conversations.selectConversation(shown);
        if (target.parentConversationId)
            spawn(openThread(target.conversationId, *target.parentConversationId), "PushDeepLinkHandler.openThread");
        return;
    }
    if (!m_spaces.findSpace(target.spaceId)) {
        qDebug().noquote() << "PushDeepLinkHandler: space " + target.spaceId + " not found, ignoring";
        return;
    }
    m_conversations.setPendingConversationId(shown);
    if (target.parentConversationId) {
        m_waiting = target;
        m_parentShown = false;
    }
    // The pending conversation and m_waiting are set before this call, because signals emitted
    // during it can already run checkWaiting. The explicit call afterwards covers the case where
    // no signal follows, and returns at once if the wait is already over.
    m_spaces.selectSpace(target.spaceId);
    checkWaiting();
}

// Runs on every change of the spaces' selection and the conversation lists while a thread waits.
void PushDeepLinkHandler::checkWaiting() {
    if (!m_waiting) return;
    // A copy, since m_waiting is reset below while the target's ids are still needed.
    const Target target = *m_waiting;
    const QString parent = target.parentConversationId.value_or(QString());
    // Another space, or another conversation after the parent was shown: the user went elsewhere.
    if (m_spaces.selectedSpaceId() != target.spaceId) {
        dropWaiting();
        return;
    }
    // Until the conversation list belongs to the target space, its selection says nothing about
    // the user's choice and is not judged.
    const bool inTarget = m_conversations.currentSpaceId() == target.spaceId;
    const QString selected = m_conversations.selectedConversationId();
    if (inTarget && selected == parent) {
        m_parentShown = true;
    } else if (inTarget && m_parentShown) {
        // A different selection counts as leaving only after the parent was seen selected; before
        // that, the space may simply not have reached the pending conversation yet.
        dropWaiting();
        return;
    }
    if (!inTarget || m_conversations.isLoading()) return;
    // Cleared before the spawn, so further signals cannot open the same thread twice.
    m_waiting.reset();
    spawn(openThread(target.conversationId, parent), "PushDeepLinkHandler.openThread");
}

void PushDeepLinkHandler::dropWaiting() {
    // The log line reads m_waiting, so it has to come before the reset.
    qDebug().noquote() << "PushDeepLinkHandler: the user went elsewhere, thread " + m_waiting->conversationId +
                              " is not opened";
    m_waiting.reset();
    ++m_navigation;
}

// The ids are taken by value because the coroutine goes on after its caller's strings may be gone.
QCoro::Task<> PushDeepLinkHandler::openThread(QString threadId, QString parentId) {
    QPointer<PushDeepLinkHandler> self(this);
    const quint64 navigation = m_navigation;
    try {
        const QJsonObject thread = co_await m_conversations.getThreadData(threadId);
        // During the wait the handler may have been destroyed or another navigation begun; either
        // way the result is dropped.
        if (!self || navigation != m_navigation) co_return;
        const QJsonValue root = thread.value(QLatin1StringView("root_message"));
        if (!root.isObject()) co_return;
        const Message message = Message::fromJson(root.toObject());
        m_conversations.clearPinnedThreadUnread(threadId);
        m_threads.openThread(threadId, parentId, message);
    } catch (...) {
        // Uses only the coroutine's own copy of the id, as the handler may no longer exist here.
        qDebug().noquote() << "PushDeepLinkHandler: failed to open thread " + threadId + ": " +
                                  currentErrorText(std::current_exception());
    }
}

} // namespace vintorra
