#include "presentation/widgets/messages/messages_panel_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/screens/main_screen_scroll.h"
#include "presentation/screens/message_scroll_source.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/messages/reaction_view_rules.h"
#include "domain/events/conversation_events.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace vintorra {

namespace {

// The registry's message list as the scrolling driver reads it.
class ProviderScrollSource final : public MessageScrollSource {
public:
    explicit ProviderScrollSource(QPointer<MessagesProvider> &messages) : m_messages(messages) {}

    std::optional<QString> selectedConversationId() const override {
        return m_messages ? m_messages->currentConversationId() : std::nullopt;
    }
    int messageCount() const override { return m_messages ? int(m_messages->list().count()) : 0; }
    bool hasMoreOlder() const override { return m_messages && m_messages->hasMore(); }
    bool isLoadingOlder() const override { return m_messages && m_messages->isLoading(); }
    std::optional<int> positionOfMessage(const QString &messageId) const override {
        if (!m_messages) return std::nullopt;
        const qsizetype row = m_messages->list().rowOf(messageId);
        return row < 0 ? std::nullopt : std::optional<int>(int(row));
    }
    std::optional<int> positionOfMsgIndex(qint64 msgIndex) const override {
        if (!m_messages) return std::nullopt;
        const MessageListModel &list = m_messages->list();
        for (qsizetype i = 0; i < list.count(); ++i)
            if (list.at(i).msgIndex == msgIndex) return int(i);
        return std::nullopt;
    }
    QString messageIdAt(int position) const override {
        if (!m_messages || position < 0 || position >= m_messages->list().count()) return {};
        return m_messages->list().at(position).id;
    }
    std::optional<qint64> oldestLoadedMsgIndex() const override {
        if (!m_messages || m_messages->list().count() == 0) return std::nullopt;
        return m_messages->list().at(m_messages->list().count() - 1).msgIndex;
    }
    std::optional<qint64> findMsgIndexOfMessage(const QString &messageId) const override {
        if (!m_messages) return std::nullopt;
        if (const Message *m = m_messages->getMessageById(messageId)) return m->msgIndex;
        // A reply names its parent, which may sit outside the loaded window.
        const MessageListModel &list = m_messages->list();
        for (qsizetype i = 0; i < list.count(); ++i) {
            const auto &parent = list.at(i).parentMessage;
            if (parent && parent->id == messageId && parent->msgIndex > 0) return parent->msgIndex;
        }
        return std::nullopt;
    }
    QCoro::Task<> loadMessages(QString conversationId, std::optional<qint64> beforeMsgIndex) override {
        QPointer<MessagesProvider> messages = m_messages;
        if (messages) co_await messages->loadMessages(conversationId, beforeMsgIndex);
    }
    QCoro::Task<> loadMessagesAround(QString conversationId, qint64 msgIndex) override {
        QPointer<MessagesProvider> messages = m_messages;
        if (messages) co_await messages->loadMessagesAround(conversationId, msgIndex);
    }
    qint64 combinedAttentionCursorMsgIndex() const override {
        return m_messages ? m_messages->combinedAttentionCursorMsgIndex() : 0;
    }
    void dismissAttentionOnClick() override {
        if (m_messages) m_messages->dismissAttentionOnClick();
    }

private:
    QPointer<MessagesProvider> &m_messages;
};

} // namespace

void TimelineListScroller::setView(QQuickItem *view) {
    if (m_view == view) return;
    m_view = view;
    Q_EMIT viewChanged();
}

QCoro::Task<> TimelineListScroller::scrollTo(int index, double alignment, Curve, Millis) {
    // ListView.Center = 1, ListView.Beginning = 0.
    if (m_view) QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, alignment > 0 ? 1 : 0));
    co_return;
}

void TimelineListScroller::jumpTo(int index) {
    if (m_view) QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
}

bool TimelineListScroller::scrollByKey(int key) {
    if (!m_view) return false;
    if (key == Qt::Key_Home) {
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");  // the list runs newest first, bottom to top
        return true;
    }
    constexpr double kLine = 40;
    const double page = std::max(kLine, m_view->height() * 0.9);
    double delta = 0;
    switch (key) {
    case Qt::Key_Up: delta = -kLine; break;
    case Qt::Key_Down: delta = kLine; break;
    case Qt::Key_PageUp: delta = -page; break;
    case Qt::Key_PageDown: delta = page; break;
    default: return false;
    }
    // The list only estimates the rows it has not laid out, so either end is reached through its own
    // positioning rather than a computed bound.
    const double y = m_view->property("contentY").toDouble() + delta;
    if (delta > 0 && (m_view->property("atYEnd").toBool() || y >= -m_view->height()))
        QMetaObject::invokeMethod(m_view, "positionViewAtBeginning");
    else if (delta < 0 && y <= m_view->property("originY").toDouble())
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
    else
        m_view->setProperty("contentY", y);
    return true;
}

MessagesPanelModel::MessagesPanelModel(QObject *parent) : QObject(parent) {}

MessagesPanelModel::~MessagesPanelModel() {
    if (m_scroll) m_scroll->dispose();
}

void MessagesPanelModel::componentComplete() {
    auto &locator = ServiceLocator::instance();
    bind(locator.isRegistered<MessagesProvider>() ? &locator.get<MessagesProvider>() : nullptr,
         locator.isRegistered<ConversationsProvider>() ? &locator.get<ConversationsProvider>() : nullptr,
         locator.isRegistered<PresenceProvider>() ? &locator.get<PresenceProvider>() : nullptr);
}

void MessagesPanelModel::bind(MessagesProvider *messages, ConversationsProvider *conversations, PresenceProvider *presence) {
    auto &locator = ServiceLocator::instance();
    m_messages = messages;
    m_conversations = conversations;
    m_presence = presence;
    if (m_messages) {
        Clock &clock = m_messages->clock();
        m_timeline.setClock(&clock);
        m_hover = std::make_unique<TimelineHover>(clock);
        m_source = std::make_unique<ProviderScrollSource>(m_messages);
        m_scroll = std::make_unique<MainScreenScroll>(
            *m_source, clock, locator.isRegistered<SnackBarService>() ? &locator.get<SnackBarService>() : nullptr);
        m_timeline.setMessages(m_messages->model());
        connect(m_messages, &MessagesProvider::bindingChanged, this, [this] {
            syncContext();
            if (m_hover) m_hover->clear();
            Q_EMIT listStateChanged();
        });
        connect(m_messages, &MessagesProvider::loadStateChanged, this, [this] {
            Q_EMIT listStateChanged();
            syncHeader();
        });
        connect(m_messages, &MessagesProvider::attentionChanged, this, [this] {
            syncContext();
            Q_EMIT listStateChanged();
        });
        connect(m_messages, &MessagesProvider::changed, this, &MessagesPanelModel::syncContext);
        // A space's presets changed: fetch them again now, so the next quick bar already offers them.
        m_presetsUpdated = m_messages->bus().on<PresetsUpdatedEvent>(this, [this](const PresetsUpdatedEvent &event) {
            if (m_messages && m_messages->selectedConversation() && m_messages->selectedConversation()->spaceId == event.spaceId)
                spawn([](QPointer<MessagesProvider> messages, QString spaceId) -> QCoro::Task<> {
                    if (messages) co_await messages->loadReactionPresets(spaceId);
                }(m_messages, event.spaceId), "MessagesPanel: presets");
        });
        connect(m_scroll.get(), &MainScreenScroll::changed, this,
                [this] { m_timeline.setHighlightedMessageId(m_scroll->highlightedMessageId()); });
    }
    if (m_conversations) {
        connect(m_conversations, &ConversationsProvider::selectedConversationChanged, this, [this] {
            Q_EMIT conversationChanged();
            syncHeader();
        });
        // A companion who deletes the account or changes the picture reaches the header.
        connect(m_conversations, &ConversationsProvider::listsChanged, this, &MessagesPanelModel::syncHeader);
    }
    if (m_presence)
        connect(m_presence, &PresenceProvider::presencesChanged, this, [this](const QStringList &userIds) {
            if (!m_header.companionId.isEmpty() && (userIds.isEmpty() || userIds.contains(m_header.companionId))) syncHeader();
        });
    syncContext();
    syncHeader();
    Q_EMIT boundChanged();
    Q_EMIT conversationChanged();
    Q_EMIT listStateChanged();
}

void MessagesPanelModel::syncContext() {
    if (!m_messages) return;
    m_timeline.setConversationId(m_messages->currentConversationIdText());
    m_timeline.setCurrentUserId(m_messages->currentUserId());
    m_timeline.setUnreadBaselineIndex(m_messages->unreadBaselineIndex());
    m_timeline.setAttentionCursorMsgIndex(m_messages->attentionCursorMsgIndex());
    m_timeline.setUnreadThreadIds(m_messages->unreadThreadIds());
    // Unread threads count only where their roots are loaded, so any change of the list may move it.
    if (const int count = attentionCount(); count != m_shownAttentionCount) {
        m_shownAttentionCount = count;
        Q_EMIT attentionCountChanged();
    }
}

void MessagesPanelModel::syncHeader() {
    std::optional<DirectChatCompanion> companion;
    if (m_conversations && m_conversations->selectedIsDirect()) {
        const QString id = m_conversations->selectedConversation()->id;
        for (const DirectChat &chat : m_conversations->directChats())
            if (chat.id == id) {
                companion = chat.companion;
                break;
            }
    }
    std::optional<UserPresence> presence;
    // The last-seen line is worded against the message list's clock.
    if (companion && m_presence && m_messages) presence = m_presence->getPresence(companion->id);
    const QDateTime now = presence ? m_messages->clock().now() : QDateTime();
    DirectChatHeader header = DirectChatHeader::from(companion, conversationName(), presence, now);
    const bool newCompanion = header.companionId != m_header.companionId;
    if (header != m_header) {
        m_header = std::move(header);
        Q_EMIT companionChanged();
    }
    // The presence of a newly shown companion is asked for once; the answer comes back as a change.
    if (newCompanion && !m_header.companionId.isEmpty() && !m_header.deleted && m_presence && !presence)
        m_presence->requestPresences({m_header.companionId});
    if (const bool enabled = composerEnabled(); enabled != m_composerEnabled) {
        m_composerEnabled = enabled;
        Q_EMIT composerEnabledChanged();
    }
}

bool MessagesPanelModel::composerEnabled() const {
    const bool firstPageLoading = isLoading() && m_timeline.rowCount() == 0;
    return hasConversation() && !firstPageLoading && !m_header.deleted;
}

bool MessagesPanelModel::hasConversation() const { return m_conversations && m_conversations->hasSelectedConversation(); }
QString MessagesPanelModel::conversationName() const { return m_conversations ? m_conversations->selectedConversationName() : QString(); }
bool MessagesPanelModel::isDirect() const { return m_conversations && m_conversations->selectedIsDirect(); }
bool MessagesPanelModel::isPublic() const { return m_conversations && m_conversations->selectedIsPublic(); }
bool MessagesPanelModel::isPending() const {
    return m_messages && m_messages->currentConversationIdText().startsWith(QLatin1StringView("pending:"));
}
bool MessagesPanelModel::isLoading() const { return m_messages && m_messages->isLoading(); }
bool MessagesPanelModel::hasMore() const { return m_messages && m_messages->hasMore(); }
QString MessagesPanelModel::loadError() const { return m_messages ? m_messages->loadErrorText() : QString(); }
int MessagesPanelModel::attentionCount() const { return m_messages ? m_messages->combinedAttentionCountInt() : 0; }
QString MessagesPanelModel::attentionBadge() const {
    const int count = attentionCount();
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void MessagesPanelModel::retryLoad() {
    if (!m_messages || m_messages->currentConversationIdText().isEmpty()) return;
    spawn(m_messages->loadMessages(m_messages->currentConversationIdText()), "MessagesPanel: reload");
}

void MessagesPanelModel::deleteMessage(const QString &messageId) {
    if (m_messages) spawn(m_messages->deleteMessage(messageId), "MessagesPanel: delete");
}

void MessagesPanelModel::retryMessage(const QString &messageId) {
    if (m_messages) spawn(m_messages->retryMessage(messageId), "MessagesPanel: retry");
}

void MessagesPanelModel::toggleReaction(const QString &messageId, const QString &key) {
    if (m_messages) spawn(m_messages->toggleReaction(messageId, key), "MessagesPanel: reaction");
}

MessagesProvider *MessagesPanelModel::messages() const { return m_messages; }

QVariantMap MessagesPanelModel::quickBar(const QString &messageId, double anchorX, double anchorY, double areaWidth,
                                         double areaHeight) const {
    std::optional<QList<ReactionPreset>> presets;
    if (m_messages && m_messages->selectedConversation())
        presets = m_messages->getReactionPresets(m_messages->selectedConversation()->spaceId);
    const Message *message = m_messages ? m_messages->getMessageById(messageId) : nullptr;
    const QList<reactionviews::QuickReaction> offered = reactionviews::quickReactions(presets);
    const reactionviews::QuickBarPlacement placed =
        reactionviews::placeQuickBar(QPointF(anchorX, anchorY), QSizeF(areaWidth, areaHeight), offered.size());
    return {{QStringLiteral("x"), placed.rect.x()},
            {QStringLiteral("y"), placed.rect.y()},
            {QStringLiteral("width"), placed.rect.width()},
            {QStringLiteral("height"), placed.rect.height()},
            {QStringLiteral("below"), placed.below},
            {QStringLiteral("entries"),
             reactionviews::quickBarEntries(offered, message ? message->reactions : QList<ReactionSummary>())}};
}

void MessagesPanelModel::copy(int row, const QString &selectedText) {
    const QString text = m_timeline.copyText(row, selectedText);
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void MessagesPanelModel::activateLink(const QString &link) { m_timeline.activateLink(link); }

void MessagesPanelModel::reportVisibility(int row, double previousFraction, double fraction) {
    const Message *message = m_timeline.messageAt(row);
    if (!m_messages || message == nullptr) return;
    timeline::ListContext context;
    context.conversationId = m_timeline.conversationId();
    context.currentUserId = m_timeline.currentUserId();
    context.attentionCursorMsgIndex = m_timeline.attentionCursorMsgIndex();
    context.unreadThreadIds = m_messages->unreadThreadIds();
    const QString id = message->id;
    for (const timeline::VisibilityReport report : timeline::visibilityReports(*message, context, previousFraction, fraction)) {
        switch (report) {
        case timeline::VisibilityReport::MentionRead: spawn(m_messages->markMentionRead(id), "MessagesPanel: mention read"); break;
        case timeline::VisibilityReport::AttentionSeen: m_messages->markAttentionSeen(id); break;
        case timeline::VisibilityReport::AttentionHidden: m_messages->markAttentionHidden(id); break;
        case timeline::VisibilityReport::None: break;
        }
    }
}

} // namespace vintorra
