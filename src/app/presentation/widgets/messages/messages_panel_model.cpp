/*
 * Joins the providers to what the message panel shows: it feeds the timeline from a message list,
 * derives the header and composer state from conversation and presence, and turns row actions into
 * provider calls. Binding waits for `componentComplete`; after that, provider signals run
 * `syncContext` and `syncHeader`, which compare with the last values before they announce a new
 * count, header or composer state. `TimelineListScroller` carries scroll requests out on the QML
 * list view, while `ProviderScrollSource` lets the scrolling driver read the list. Rows run newest
 * first, so row 0 is the newest message throughout.
 */
#include "presentation/widgets/messages/messages_panel_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/screens/main_screen_scroll.h"
#include "presentation/screens/message_scroll_source.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/registered.h"
#include "presentation/widgets/messages/reaction_view_rules.h"
#include "presentation/widgets/profile/open_member_profile.h"
#include "domain/events/conversation_events.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace vintorra {

namespace {

// The registry's message list as the scrolling driver reads it.
class ProviderScrollSource final : public MessageScrollSource {
public:
    // Keeps a reference to the panel's own pointer, not a copy, so a newly bound or destroyed list
    // shows here at once and one source serves every binding. The panel's pointer has to outlive
    // this object.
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
        // Only an exact match counts: an index that is not loaded gives none, not the nearest row.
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
        // The newest message comes first, so the last row is the oldest one loaded.
        return m_messages->list().at(m_messages->list().count() - 1).msgIndex;
    }
    std::optional<qint64> findMsgIndexOfMessage(const QString &messageId) const override {
        if (!m_messages) return std::nullopt;
        if (const Message *m = m_messages->getMessageById(messageId)) return m->msgIndex;
        // A reply names its parent, which may sit outside the loaded window.
        const MessageListModel &list = m_messages->list();
        for (qsizetype i = 0; i < list.count(); ++i) {
            const auto &parent = list.at(i).parentMessage;
            // A parent without a positive index is passed over, and the search goes on to other
            // replies that name the same parent.
            if (parent && parent->id == messageId && parent->msgIndex > 0) return parent->msgIndex;
        }
        return std::nullopt;
    }
    // The id is taken by value, so it lives in the coroutine's frame while the load is awaited.
    // The local pointer settles which list the call goes to, whatever the panel binds afterwards;
    // with no list the task ends with nothing done.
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

// The former view is disconnected first, so only one list can drive the pin, and the pin itself is
// dropped because it described the former view's position. The signals are connected by name since
// `QQuickItem` declares no `movementStarted` or `contentHeightChanged`; `release` and `keepPinned`
// must therefore stay known to the meta-object under these names.
void TimelineListScroller::setView(QQuickItem *view) {
    if (m_view == view) return;
    if (m_view) disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    m_pinnedToNewest = false;
    if (m_view) {
        connect(m_view, SIGNAL(movementStarted()), this, SLOT(release()));
        connect(m_view, SIGNAL(contentHeightChanged()), this, SLOT(keepPinned()));
        connect(m_view, SIGNAL(originYChanged()), this, SLOT(keepPinned()));
        // The composer growing (an attachment strip, the edit bar) makes the list shorter.
        connect(m_view, SIGNAL(heightChanged()), this, SLOT(keepPinned()));
    }
    Q_EMIT viewChanged();
}

// `scrollTo`, `jumpTo` and `keepPinned` all position through here, which makes it the one place
// where the pin starts: going to row 0 sets it, going to any other row ends it.
void TimelineListScroller::position(int index, int mode) {
    m_pinnedToNewest = index == 0;
    if (!m_view) return;
    // The sizes this positioning changes are its own: putting the list back again for them laid
    // the list out and built its rows twice for every burst listed.
    m_positioning = true;
    // The call runs directly in the GUI thread, so the size signals it raises arrive while
    // `m_positioning` is still set, and `keepPinned` ignores them.
    QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, mode));
    m_positioning = false;
}

// A row laid out after the jump (a new row's text, a picture that arrived) changes the content's
// size, and the panel's own size changes with the composer; the list stays on the newest message
// until the user moves it.
void TimelineListScroller::keepPinned() {
    // `m_repositioning` means a put-back is already queued, so several size signals in a row lead
    // to a single one.
    if (!m_pinnedToNewest || !m_view || m_repositioning || m_positioning) return;
    m_repositioning = true;
    QPointer<TimelineListScroller> self(this);
    // Queued, so the list is not positioned again from inside its own size signal. The pin is
    // checked once more when the call runs, because the user may have begun to move the list in
    // between.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            self->m_repositioning = false;
            if (self->m_pinnedToNewest && self->m_view) self->position(0, 0);
        },
        Qt::QueuedConnection);
}

void TimelineListScroller::release() { m_pinnedToNewest = false; }

// The curve and the duration are not used: the list jumps at once and the task is complete on
// return, so a caller awaiting it goes straight on. An alignment of 0 puts the row at the view's
// beginning; anything above it, such as 0.5, puts it at the centre.
QCoro::Task<> TimelineListScroller::scrollTo(int index, double alignment, Curve, Millis) {
    // ListView.Center = 1, ListView.Beginning = 0.
    position(index, alignment > 0 ? 1 : 0);
    co_return;
}

void TimelineListScroller::jumpTo(int index) { position(index, 0); }

// Returns true when the key moved the list, and false when there is no view or the key is not one
// of those handled, so the caller can pass the key on.
bool TimelineListScroller::scrollByKey(int key) {
    if (!m_view) return false;
    m_pinnedToNewest = false;
    if (key == Qt::Key_Home) {
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");  // the list runs newest first, bottom to top
        return true;
    }
    constexpr double kLine = 40;
    // A page is nine tenths of the view, so some of the old text stays in sight: 450 pixels for a
    // view 500 high. It is never less than one line step.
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
    // In a list running bottom to top the newest end lies at minus the view's height. For a view
    // 600 high, a step down from -620 gives -580, which is past -600, so the list goes to its
    // beginning instead. Upwards, `originY` is the bound in the same way.
    if (delta > 0 && (m_view->property("atYEnd").toBool() || y >= -m_view->height()))
        QMetaObject::invokeMethod(m_view, "positionViewAtBeginning");
    else if (delta < 0 && y <= m_view->property("originY").toDouble())
        QMetaObject::invokeMethod(m_view, "positionViewAtEnd");
    else
        m_view->setProperty("contentY", y);
    return true;
}

// The row listeners are connected here, before a view can attach to the timeline, so they hear of
// new rows ahead of it. The queued jump in `followNewest` rests on that order.
MessagesPanelModel::MessagesPanelModel(QObject *parent) : QObject(parent) { followNewest(); }

MessagesPanelModel::~MessagesPanelModel() {
    // Disposed of here, while the source it was built on still exists.
    if (m_scroll) m_scroll->dispose();
}

// Runs once QML has set the initial properties. Binding any earlier would take the registered list
// even for a panel that is about to be given its own.
void MessagesPanelModel::componentComplete() {
    m_completed = true;
    followTextSize(registeredOrNull<AppearanceProvider>());
    bind(m_ownList ? m_givenList.data() : registeredOrNull<MessagesProvider>(), registeredOrNull<ConversationsProvider>(),
         registeredOrNull<PresenceProvider>());
}

QObject *MessagesPanelModel::messagesObject() const { return m_messages; }

void MessagesPanelModel::setMessagesObject(QObject *messages) {
    auto *list = qobject_cast<MessagesProvider *>(messages);
    // `m_ownList` is part of the test so that a first call with null is not taken for "no change".
    // From then on the panel counts as having its own list, and null means no list rather than the
    // registered one.
    if (m_ownList && m_givenList == list) return;
    m_ownList = true;
    m_givenList = list;
    // Before completion the list is only remembered; `componentComplete` binds it.
    if (m_completed) {
        bindList(list);
        Q_EMIT boundChanged();
        Q_EMIT listStateChanged();
    }
}

void MessagesPanelModel::setIsThread(bool isThread) {
    if (m_isThread == isThread) return;
    m_isThread = isThread;
    m_timeline.setCanStartThread(!isThread);
    Q_EMIT boundChanged();
}

// Call it once for given conversation and presence providers: their connections are added and not
// dropped, so a repeat would run the handlers twice. `bindList` disconnects the former list first
// and may run again at any time.
void MessagesPanelModel::bind(MessagesProvider *messages, ConversationsProvider *conversations, PresenceProvider *presence) {
    m_conversations = conversations;
    m_presence = presence;
    bindList(messages);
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
            // An empty list of ids is taken as a change that may concern anyone, the companion
            // included.
            if (!m_header.companionId.isEmpty() && (userIds.isEmpty() || userIds.contains(m_header.companionId))) syncHeader();
        });
    syncContext();
    syncHeader();
    Q_EMIT boundChanged();
    Q_EMIT conversationChanged();
    Q_EMIT listStateChanged();
}

// Lets go of what hangs on the former list (signals, scrolling, the presets handler) before it
// takes the new one. With null it clears the timeline and leaves no scroll or hover object, so
// other methods check for those before use.
void MessagesPanelModel::bindList(MessagesProvider *messages) {
    if (m_messages) disconnect(m_messages, nullptr, this, nullptr);
    if (m_scroll) m_scroll->dispose();
    m_presetsUpdated = {};
    m_messages = messages;
    // Otherwise the first rows of the new list could pass for an arrival noted on the former one.
    m_atNewestBeforeArrival = false;
    if (!m_messages) {
        m_timeline.setMessages(nullptr);
        m_scroll.reset();
        m_hover.reset();
        return;
    }
    Clock &clock = m_messages->clock();
    m_timeline.setClock(&clock);
    m_hover = std::make_unique<TimelineHover>(clock);
    // The source reads through `m_messages` and so stays right for each list, while the hover and
    // scroll objects are made anew because they are built on this list's clock.
    if (!m_source) m_source = std::make_unique<ProviderScrollSource>(m_messages);
    m_scroll = std::make_unique<MainScreenScroll>(*m_source, clock, registeredOrNull<SnackBarService>());
    m_timeline.setMessages(m_messages->model());
    connect(m_messages, &MessagesProvider::bindingChanged, this, [this] {
        syncContext();
        // The hovered id may belong to a conversation that is no longer shown.
        if (m_hover) m_hover->clear();
        Q_EMIT listStateChanged();
    });
    connect(m_messages, &MessagesProvider::loadStateChanged, this, [this] {
        Q_EMIT listStateChanged();
        // Loading counts in `composerEnabled`, and `syncHeader` is where a change of that is
        // noticed and announced.
        syncHeader();
    });
    connect(m_messages, &MessagesProvider::attentionChanged, this, [this] {
        syncContext();
        Q_EMIT listStateChanged();
    });
    connect(m_messages, &MessagesProvider::changed, this, &MessagesPanelModel::syncContext);
    // One's own send brings the list down to it a moment later, wherever the user had scrolled to.
    connect(m_messages, &MessagesProvider::ownMessagePlaced, this, [this] {
        if (!m_messages) return;
        // A weak pointer: if another list is bound during the delay, `m_scroll` is replaced and
        // the late jump does nothing, instead of moving the new list.
        QPointer<MainScreenScroll> scroll = m_scroll.get();
        m_messages->clock().singleShot(kFollowOwnSendDelay, this, [scroll] {
            if (scroll) scroll->scrollToBottom(true);
        });
    });
    // A space's presets changed: fetch them again now, so the next quick bar already offers them.
    m_presetsUpdated = m_messages->bus().on<PresetsUpdatedEvent>(this, [this](const PresetsUpdatedEvent &event) {
        if (m_messages && m_messages->selectedConversation() && m_messages->selectedConversation()->spaceId == event.spaceId)
            spawn([](QPointer<MessagesProvider> messages, QString spaceId) -> QCoro::Task<> {
                // The values come in as parameters, not captures: the lambda object is gone once
                // the statement ends, while parameters live in the coroutine's frame across the
                // wait.
                if (messages) co_await messages->loadReactionPresets(spaceId);
            }(m_messages, event.spaceId), "MessagesPanel: presets");
    });
    // This connection needs no disconnect, as it ends with the scroll object that the next
    // `bindList` replaces.
    connect(m_scroll.get(), &MainScreenScroll::changed, this,
            [this] { m_timeline.setHighlightedMessageId(m_scroll->highlightedMessageId()); });
    syncContext();
}

void MessagesPanelModel::followTextSize(AppearanceProvider *appearance) {
    if (!appearance) return;
    QPointer<AppearanceProvider> source = appearance;
    const auto apply = [this, source] {
        if (source) m_timeline.setBaseFontSize(source->chatFontSize());
    };
    // The signal tells only of later changes, so the present size is taken at once.
    apply();
    connect(appearance, &AppearanceProvider::changed, this, apply);
}

// The list keeps the newest message in view when it stood there as a newer message arrived. Left
// alone, the list keeps the rows on screen in place and the arrival lands below the view.
void MessagesPanelModel::followNewest() {
    // The state has to be noted before the rows go in: afterwards row 0 is already the new
    // message, and the view may no longer count as standing at the newest one.
    connect(&m_timeline, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &parent, int first, int) {
        if (parent.isValid() || first != 0) return;
        m_atNewestBeforeArrival = m_scroll && !m_scroll->showScrollToBottom();
        const Message *newest = m_timeline.messageAt(0);
        m_newestIndexBeforeArrival = newest ? std::optional<qint64>(newest->msgIndex) : std::nullopt;
    });
    connect(&m_timeline, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int) {
        if (parent.isValid() || first != 0 || !m_atNewestBeforeArrival) return;
        m_atNewestBeforeArrival = false;
        // Only what is newer than the newest row: a page loaded around an older message is no arrival.
        const Message *newest = m_timeline.messageAt(0);
        // With 50 as the newest index before, a row 0 of 51 is followed, while one of 30 or 50 is
        // not. If the list was empty there is nothing to compare with, and whatever arrives is
        // followed.
        if (!newest || (m_newestIndexBeforeArrival && newest->msgIndex <= *m_newestIndexBeforeArrival)) return;
        // After this turn: the list hears of the new rows only after this model's own listeners.
        // Jumping lays the list out at once; arrivals of the same turn share one jump.
        if (m_followQueued) return;
        m_followQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the jump, so rows inserted while the list is being laid out can
                // queue another one.
                m_followQueued = false;
                if (m_scroll) m_scroll->scrollToBottom(false);
            },
            Qt::QueuedConnection);
    });
}

// Hands over the whole set each time, so the signal handlers that call it need not know which
// value moved. Without a list the timeline keeps what it had.
void MessagesPanelModel::syncContext() {
    if (!m_messages) return;
    m_timeline.setConversationId(m_messages->currentConversationIdText());
    m_timeline.setCurrentUserId(m_messages->currentUserId());
    m_timeline.setUnreadBaselineIndex(m_messages->unreadBaselineIndex());
    m_timeline.setAttentionCursorMsgIndex(m_messages->attentionCursorMsgIndex());
    m_timeline.setUnreadThreadIds(m_messages->unreadThreadIds());
    m_timeline.setAuthorNames(m_messages->memberNames());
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
        // A direct conversation that is not among the listed chats leaves the companion empty, and
        // the header is then built from the conversation's name without any presence.
        for (const DirectChat &chat : m_conversations->directChats())
            if (chat.id == id) {
                companion = chat.companion;
                break;
            }
    }
    std::optional<UserPresence> presence;
    // The last-seen line is worded against the message list's clock.
    if (companion && m_presence && m_messages) presence = m_presence->getPresence(companion->id);
    // Without a presence the time stays null, so the header does not differ merely because the
    // clock has moved on.
    const QDateTime now = presence ? m_messages->clock().now() : QDateTime();
    DirectChatHeader header = DirectChatHeader::from(companion, conversationName(), presence, now);
    // Has to be worked out before `m_header` is replaced below, or the two ids would always be
    // equal and a new companion's presence would never be requested.
    const bool newCompanion = header.companionId != m_header.companionId;
    if (header != m_header) {
        m_header = std::move(header);
        Q_EMIT companionChanged();
    }
    // The presence of a newly shown companion is asked for once; the answer comes back as a change.
    if (newCompanion && !m_header.companionId.isEmpty() && !m_header.deleted && m_presence && !presence)
        m_presence->requestPresences({m_header.companionId});
    // Comes after the header is stored, because `composerEnabled` reads its `deleted` flag.
    // `m_composerEnabled` holds the value last announced, so the signal goes out only on a real
    // change.
    if (const bool enabled = composerEnabled(); enabled != m_composerEnabled) {
        m_composerEnabled = enabled;
        Q_EMIT composerEnabledChanged();
    }
}

bool MessagesPanelModel::composerEnabled() const {
    // Loading blocks writing only while there are no rows: fetching an older page with 50 messages
    // on screen leaves the composer enabled.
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
// A thread's list offers no jump to what needs attention.
int MessagesPanelModel::attentionCount() const { return m_messages && !m_isThread ? m_messages->combinedAttentionCountInt() : 0; }
QString MessagesPanelModel::attentionBadge() const {
    const int count = attentionCount();
    // 99 is still written out; 100 is the first count to show as "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// Asks the timeline for the hovered row's menu entries and gives the message's id only when the
// action is among them, so a caller is never handed a message whose menu lacks that action.
// "thread" is not an entry itself: it matches both starting and opening a thread. Empty text means
// there is no target.
QString MessagesPanelModel::hoveredTarget(const QString &action) const {
    if (!m_hover || !m_timeline.messages()) return {};
    const QString id = m_hover->hoveredId();
    const qsizetype row = id.isEmpty() ? -1 : m_timeline.messages()->rowOf(id);
    // The hovered message may have left the list since the pointer reached it.
    if (row < 0) return {};
    for (const QVariant &entry : m_timeline.menuEntries(int(row), QString(), false, QString())) {
        const QString value = entry.toMap().value(QStringLiteral("value")).toString();
        if (value == action || (action == QLatin1String("thread") &&
                                (value == QLatin1String("create_thread") || value == QLatin1String("open_thread"))))
            return id;
    }
    return {};
}

void MessagesPanelModel::retryLoad() {
    if (!m_messages || m_messages->currentConversationIdText().isEmpty()) return;
    spawn(m_messages->loadMessages(m_messages->currentConversationIdText()), "MessagesPanel: reload");
}

// Like `retryMessage` and `toggleReaction`, starts the provider's task and returns without its
// result; the panel changes no row itself.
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

// Gathers what QML needs to draw the bar in one map. The reactions on offer are settled first,
// since the bar's place is worked out from their number. The presets stay unset when no
// conversation is selected, which is distinct from an empty list, and a message that is not loaded
// counts as having no reactions.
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

QVariantMap MessagesPanelModel::systemRowLook(const QString &systemType) const {
    const timeline::SystemRowLook look = timeline::systemRowLook(systemType);
    return {{QStringLiteral("icon"), look.icon}, {QStringLiteral("tone"), look.tone},
            {QStringLiteral("opensCallChat"), timeline::systemRowOpensCallChat(systemType)}};
}

void MessagesPanelModel::copy(int row, const QString &selectedText) {
    const QString text = m_timeline.copyText(row, selectedText);
    // Empty text leaves the clipboard as it was, so copying from a row with nothing to copy does
    // not wipe what the user had there.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void MessagesPanelModel::activateLink(const QString &link) { m_timeline.activateLink(link); }

void MessagesPanelModel::openAuthor(int row, double windowWidth) {
    const Message *message = m_timeline.messageAt(row);
    // The row number comes from outside and may no longer match a message; system rows are left
    // out as well.
    if (message == nullptr || message->isSystem) return;
    openAuthorProfile(this, windowWidth,
                      {message->authorId, message->authorName, message->authorFirstName, message->authorLastName,
                       message->authorAvatarUrl, message->authorType.value_or(QString())});
}

// Returns a map only when QML has a sheet to open. An empty map means either that the tap leads
// nowhere or that the profile has already been opened here, so the caller has nothing more to do
// in both cases.
QVariantMap MessagesPanelModel::tapMention(int row, int mentionIndex, double windowWidth) {
    const Message *message = m_timeline.messageAt(row);
    if (message == nullptr || message->isSystem || mentionIndex < 0 || mentionIndex >= message->mentionDetails.size()) return {};
    const MentionDetail mention = message->mentionDetails.at(mentionIndex);
    const QString spaceId = m_messages && m_messages->selectedConversation() ? m_messages->selectedConversation()->spaceId : QString();
    // Looked up for tag mentions only. It stays unset when the tag is not among the known ones,
    // and `mentionTap` decides what the tap then does.
    std::optional<QString> tagName;
    if (mention.type == QLatin1StringView("tag"))
        if (auto *tags = registeredOrNull<SpaceTagsProvider>())
            for (const SpaceTag &tag : tags->tags())
                if (tag.id == mention.targetId) tagName = tag.name;
    const timeline::MentionTap tap = timeline::mentionTap(mention, tagName);
    QString sheet;
    switch (tap.kind) {
    case timeline::MentionTap::Kind::None: return {};
    case timeline::MentionTap::Kind::Profile: openMentionedProfile(this, windowWidth, mention.targetId, mention.displayName); return {};
    case timeline::MentionTap::Kind::Everyone: sheet = QStringLiteral("all"); break;
    case timeline::MentionTap::Kind::Online: sheet = QStringLiteral("online"); break;
    case timeline::MentionTap::Kind::Tag: sheet = QStringLiteral("tag"); break;
    }
    // `tagId` carries the mention's target for each kind of sheet, so it is to be read as a tag
    // only when `sheet` is "tag".
    return {{QStringLiteral("sheet"), sheet}, {QStringLiteral("title"), tap.title},
            {QStringLiteral("tagId"), mention.targetId}, {QStringLiteral("spaceId"), spaceId}};
}

// Takes the visible share of the row before and after a change, so that `visibilityReports` can
// judge the step between them and not just the present state. One change may give several reports,
// and they are carried out in the order given.
void MessagesPanelModel::reportVisibility(int row, double previousFraction, double fraction) {
    const Message *message = m_timeline.messageAt(row);
    if (!m_messages || message == nullptr) return;
    timeline::ListContext context;
    context.conversationId = m_timeline.conversationId();
    context.currentUserId = m_timeline.currentUserId();
    context.attentionCursorMsgIndex = m_timeline.attentionCursorMsgIndex();
    context.unreadThreadIds = m_messages->unreadThreadIds();
    // Copied because the calls in the loop may change the list that `message` points into. The
    // reports are worked out once, before the first of those calls.
    const QString id = message->id;
    for (const timeline::VisibilityReport report : timeline::visibilityReports(*message, context, previousFraction, fraction)) {
        switch (report) {
        // Only this report starts a task; the two attention marks are plain calls that finish
        // before the next report is handled.
        case timeline::VisibilityReport::MentionRead: spawn(m_messages->markMentionRead(id), "MessagesPanel: mention read"); break;
        case timeline::VisibilityReport::AttentionSeen: m_messages->markAttentionSeen(id); break;
        case timeline::VisibilityReport::AttentionHidden: m_messages->markAttentionHidden(id); break;
        case timeline::VisibilityReport::None: break;
        }
    }
}

} // namespace vintorra
