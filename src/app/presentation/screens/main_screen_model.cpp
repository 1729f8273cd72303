/*
 * Coordinates the main screen. Session and space changes go through `rebuild`, which picks the
 * content to show and loads the conversation lists of the current space; a changed selection then
 * moves the message list, the push handler and the side panels along with it. Window focus, width
 * and the drawer together decide whether the messages count as seen, and so whether the message
 * list is active. Layout values are derived from the window width and a stored panel width, and
 * shortcuts end in space selection, search or signals for the view.
 */
#include "presentation/screens/main_screen_model.h"

#include "core/di/service_locator.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/task.h"
#include "domain/events/notification_events.h"
#include "domain/services/connection_manager.h"
#include "domain/use_cases/search/search_history_use_cases.h"
#include "domain/use_cases/search/search_messages_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/providers/notifications/push_notification_handler.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/search/message_search_provider.h"
#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/screens/main_screen_layout.h"
#include "presentation/screens/main_screen_search_navigation.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/screens/main_screen_shortcuts.h"
#include "presentation/utils/after_frame.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace vintorra {

MainScreenModel::MainScreenModel(QObject *parent)
    : QObject(parent), m_storedPanelWidth(mainlayout::kDefaultPanelWidth) {}

// A closed main screen leaves nothing to be marked read behind it.
MainScreenModel::~MainScreenModel() {
    if (m_messages) m_messages->deactivate();
}

// The session and space sources are required, while messages, conversations and the event bus are
// used only when registered. Later methods therefore check those pointers before use.
void MainScreenModel::componentComplete() {
    m_session = &getIt<SessionStateSource>();
    m_spaces = &getIt<SpaceListSource>();
    connect(m_session, &SessionStateSource::changed, this, &MainScreenModel::rebuild);
    connect(m_spaces, &SpaceListSource::changed, this, &MainScreenModel::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MainScreenModel::applicationStateChanged);
    auto &locator = ServiceLocator::instance();
    if (locator.isRegistered<MessagesProvider>()) m_messages = &locator.get<MessagesProvider>();
    if (locator.isRegistered<ConversationsProvider>()) {
        m_conversations = &locator.get<ConversationsProvider>();
        // A load that ended may leave the lists on another space than the frame's. Looked at once the
        // load has finished its turn (it may queue a reload of its own there).
        connect(m_conversations, &ConversationsProvider::statusChanged, this, &MainScreenModel::loadCurrentSpaceConversations,
                Qt::QueuedConnection);
        // Takes over a selection that already exists, so that `selectedConversationChanged` reacts
        // only to a different id.
        m_selectedConversationId = m_conversations->selectedConversationId();
        connect(m_conversations, &ConversationsProvider::selectedConversationChanged, this,
                &MainScreenModel::selectedConversationChanged);
    }
    if (locator.isRegistered<EventBus>())
        m_notificationTaps = locator.get<EventBus>().on<PushNotificationTappedEvent>(
            this, [this](const PushNotificationTappedEvent &) { bringWindowForward(); });
    // Search comes after the lookups above because its navigation object is given m_spaces,
    // m_conversations and m_messages as they are now. `rebuild` runs last, when every connection
    // is in place, since it may already start a load.
    createSearch();
    tellPushHandler();
    rebuild();
    // The user is looking at the screen that just opened; later changes come with the window's focus.
    afterFrame(this, [this] { reportFocus(true); });
}

// The search holders live with this screen; each is left out when its area is not registered.
void MainScreenModel::createSearch() {
    auto &locator = ServiceLocator::instance();
    if (!locator.isRegistered<SearchMessagesUseCase>() || !locator.isRegistered<GetSpaceMembersUseCase>() ||
        !locator.isRegistered<GetSearchHistoryUseCase>())
        return;
    Clock &clock = locator.get<Clock>();
    m_messageSearch = new MessageSearchProvider(locator.get<GetSpaceMembersUseCase>(), locator.get<SearchMessagesUseCase>(), clock, this);
    m_searchUi = new SearchUiProvider({locator.get<GetSearchHistoryUseCase>(), locator.get<SaveSearchHistoryItemUseCase>(),
                                       locator.get<ClearSearchHistoryUseCase>(), locator.get<GetSpaceMembersUseCase>(), clock,
                                       locator.get<ApiLogger>()},
                                      this);
    connect(m_searchUi, &SearchUiProvider::openChanged, this, &MainScreenModel::searchShownChanged);
    SnackBarService *snackBar = locator.isRegistered<SnackBarService>() ? &locator.get<SnackBarService>() : nullptr;
    m_searchNavigation = new MainScreenSearchNavigation(clock, m_spaces, m_conversations, m_messages, snackBar, this);
    connect(m_searchNavigation, &MainScreenSearchNavigation::scrollToMessageRequested, this, &MainScreenModel::scrollToMessageRequested);
    connect(m_searchNavigation, &MainScreenSearchNavigation::scrollToBottomRequested, this, &MainScreenModel::scrollToBottomRequested);
    // Until now the search holders were null, so anything that looked at them earlier must look
    // again.
    Q_EMIT searchCreated();
}

ConversationsProvider *MainScreenModel::conversations() const {
    return m_conversations;
}

bool MainScreenModel::searchShown() const {
    return m_searchUi && m_searchUi->isGlobalSearchOpen() && m_spaces && m_spaces->currentSpaceId().has_value();
}

// With a conversation selected, both values of currentChat open the search in that chat. The flag
// matters only without a selection: true then does nothing, and false opens the search over
// messages. Without a current space nothing opens.
void MainScreenModel::openSearch(bool currentChat) {
    if (!m_searchUi || !m_spaces) return;
    const std::optional<QString> space = m_spaces->currentSpaceId();
    if (!space) return;
    if (hasSelection()) {
        m_searchUi->setGlobalScope(GlobalSearchScope::currentChat);
        // `hasSelection` is true only when m_conversations is set, so it needs no check of its own
        // here.
        m_searchUi->openGlobalSearch(*space, m_conversations->selectedConversationId());
    } else if (!currentChat) {
        m_searchUi->setGlobalScope(GlobalSearchScope::messages);
        m_searchUi->openGlobalSearch(*space);
    }
}

void MainScreenModel::closeSearch() {
    if (m_searchUi) m_searchUi->closeGlobalSearch();
    if (!m_messageSearch) return;
    m_messageSearch->clearResults();
    // The cache spares the service while the user types; a search in a window opened later is a new
    // look, and a page kept from before would hide what was written since.
    m_messageSearch->dropCachedPages();
}

void MainScreenModel::toggleSearch() {
    if (m_searchUi && m_searchUi->isGlobalSearchOpen()) closeSearch();
    else openSearch(false);
}

// The hit is taken by value, so it lives in the coroutine's frame whatever the caller does with
// its own. The screen may be gone after the wait, which is why `self` is tested before the search
// is closed.
QCoro::Task<> MainScreenModel::openMessageResult(SearchMessageResult hit) {
    if (!m_searchNavigation) co_return;
    QPointer<MainScreenModel> self(this);
    co_await m_searchNavigation->openGlobalSearchResult(std::move(hit));
    if (self) closeSearch();
}

QCoro::Task<> MainScreenModel::openConversationResult(QString conversationId) {
    if (!m_searchNavigation) co_return;
    QPointer<MainScreenModel> self(this);
    co_await m_searchNavigation->openConversationFromGlobalSearch(std::move(conversationId));
    if (self) closeSearch();
}

void MainScreenModel::reportFocus(bool focused) {
    auto &locator = ServiceLocator::instance();
    if (locator.isRegistered<PresenceProvider>()) locator.get<PresenceProvider>().setFocused(focused);
}

// Each part is skipped while its holder is missing.
void MainScreenModel::applicationStateChanged(Qt::ApplicationState state) {
    // Must be set before the two calls below, as both read m_inFront.
    m_inFront = state == Qt::ApplicationActive;
    tellPushHandler();
    followMessagesSight();
    if (!m_inFront) {
        reportFocus(false);
        return;
    }
    // Coming back to the front is also the moment to restore the connection: the manager is asked
    // to make sure of it, and a session stuck in ConnectionFailure is retried now instead of at
    // its next scheduled time.
    reportFocus(true);
    auto &locator = ServiceLocator::instance();
    if (locator.isRegistered<ConnectionManager>()) locator.get<ConnectionManager>().ensureConnected();
    if (m_session && m_session->state() == SessionState::ConnectionFailure) m_session->retryConnection();
}

// The open conversation holds back its notifications only while the user can see it: the window is
// in front.
void MainScreenModel::tellPushHandler() {
    auto &locator = ServiceLocator::instance();
    if (!locator.isRegistered<PushNotificationHandler>()) return;
    PushNotificationHandler &handler = locator.get<PushNotificationHandler>();
    handler.setWindowActive(m_inFront);
    // An empty id stands for no selection in this class and is passed on as nullopt, not as an
    // empty conversation id.
    handler.setActiveConversationId(m_selectedConversationId.isEmpty() ? std::nullopt
                                                                       : std::optional<QString>(m_selectedConversationId));
}

void MainScreenModel::bringWindowForward() {
    if (!m_keyWindow) return;
    // Clears only the minimized bit, so a window that was maximized before being minimized keeps
    // that state.
    if (m_keyWindow->windowStates() & Qt::WindowMinimized)
        m_keyWindow->setWindowStates(m_keyWindow->windowStates() & ~Qt::WindowMinimized);
    if (!m_keyWindow->isVisible()) m_keyWindow->show();
    m_keyWindow->raise();
    m_keyWindow->requestActivate();
}

// Chooses the content in order: not signed in or spaces still loading gives Progress, no spaces
// gives CreateFirstSpace, spaces without a current one gives Progress until one is selected, and
// otherwise Frame.
void MainScreenModel::rebuild() {
    if (!m_session || !m_spaces) return;
    Content content = Frame;
    if (m_session->state() != SessionState::Authenticated || m_spaces->isLoading()) {
        content = Progress;
    } else if (m_spaces->spaceCount() == 0) {
        content = CreateFirstSpace;
    } else if (!m_spaces->currentSpaceId()) {
        content = Progress;
        // `rebuild` can run several times before the frame ends; the flag keeps a single selection
        // queued.
        if (!m_selectingFirst) {
            m_selectingFirst = true;
            afterFrame(this, [this] {
                m_selectingFirst = false;
                // The list is read again and the current space tested again, because either may
                // have changed since the callback was queued.
                const QStringList now = m_spaces->spaceIds();
                if (!now.isEmpty() && !m_spaces->currentSpaceId()) m_spaces->selectSpace(now.first());
            });
        }
    }
    // Only a page already shown is kept; a busy flag never brings it back.
    if (m_firstSpaceBusy && m_content == CreateFirstSpace && m_session->state() == SessionState::Authenticated)
        content = CreateFirstSpace;
    if (content != m_content) {
        m_content = content;
        Q_EMIT contentChanged();
    }
    // Runs even when the content stayed the same, since a switch from one space to another leaves
    // it at Frame.
    loadCurrentSpaceConversations();
}

// Loads only when the lists belong to another space than the current one, which makes repeated
// calls harmless. A space switched during a running load is skipped here and picked up when
// statusChanged calls this method again.
void MainScreenModel::loadCurrentSpaceConversations() {
    if (m_content != Frame || !m_spaces || !m_conversations) return;
    const std::optional<QString> space = m_spaces->currentSpaceId();
    if (!space || m_conversations->isLoading() || m_conversations->currentSpaceId() == space) return;
    // The message list lets the previous space's conversation go before the new lists arrive.
    if (m_messages) m_messages->clear();
    spawn(m_conversations->loadConversations(*space), "MainScreenModel.loadConversations");
}

// Brings everything tied to the open conversation in line with the new selection. The stored id is
// updated first because `tellPushHandler` reads it, and the comparison above that keeps a repeated
// signal from closing panels again.
void MainScreenModel::selectedConversationChanged() {
    const QString id = m_conversations ? m_conversations->selectedConversationId() : QString();
    if (id == m_selectedConversationId) return;
    m_selectedConversationId = id;
    tellPushHandler();
    auto &locator = ServiceLocator::instance();
    if (locator.isRegistered<ThreadProvider>()) {
        ThreadProvider &thread = locator.get<ThreadProvider>();
        // A thread that belongs to the newly selected conversation stays open; one from another
        // conversation is closed.
        if (thread.isOpen() && thread.parentConversationIdText() != id) thread.closeThread();
    }
    if (locator.isRegistered<MemberProfileProvider>()) locator.get<MemberProfileProvider>().closeProfile();
    if (locator.isRegistered<ConversationInfoProvider>()) locator.get<ConversationInfoProvider>().close();
    // The message list is pointed at the new selection before it is told whether the user sees it.
    showSelectedMessages();
    followMessagesSight();
}

// A conversation selected without its messages (one just created here) gets them: the message list
// follows the selection unless it holds that conversation already or is busy loading.
void MainScreenModel::showSelectedMessages() {
    if (!m_conversations || !m_messages) return;
    const std::optional<Conversation> &selected = m_conversations->selectedConversation();
    if (!selected) return;
    // A search result being opened loads its conversation itself, around the hit.
    if (m_searchNavigation && m_searchNavigation->suppresses(selected->id)) return;
    if (m_messages->currentConversationIdText() == selected->id || m_messages->isLoading()) return;
    m_messages->setSelectedConversation(*selected);
}

bool MainScreenModel::hasSelection() const { return m_conversations && m_conversations->hasSelectedConversation(); }

// An open drawer hides the messages only in the narrow layout; in the wide one
// m_conversationsPanelOpen has no say here.
bool MainScreenModel::messagesSeen() const { return m_inFront && !(narrow() && m_conversationsPanelOpen); }

// Passes the current visibility on to the thread and message holders. Hidden messages are always
// deactivated, but visible ones are activated only with a conversation selected. Callers must have
// updated m_inFront, the width or the drawer flag beforehand.
void MainScreenModel::followMessagesSight() {
    // The open thread is seen whenever the window is in front: narrow, its page covers the drawer.
    if (auto *threads = ServiceLocator::instance().find<ThreadProvider>()) threads->setSeen(m_inFront);
    if (!m_messages) return;
    if (!messagesSeen()) {
        m_messages->deactivate();
        return;
    }
    if (hasSelection()) m_messages->activate();
}

void MainScreenModel::setFirstSpaceBusy(bool busy) {
    if (busy == m_firstSpaceBusy) return;
    m_firstSpaceBusy = busy;
    Q_EMIT firstSpaceBusyChanged();
    // While busy, the first-space page is held even if a space has appeared in the list; clearing
    // the flag lets this call move on to the content that is due.
    rebuild();
}

// Runs a change between two readings of the derived layout values and signals only those that came
// out different. With panel content and a stored width of 400, going from 1000 to 1100 wide moves
// the panel from 355 to 400 and signals; going on to 1200 leaves it at 400 and does not. Any
// change to the width, panel content or stored panel width should go through here, or the bindings
// would keep old values.
template <typename Change>
void MainScreenModel::changeLayout(Change &&change) {
    const bool wasNarrow = narrow();
    const bool showedPanel = showRightPanel();
    const double panelWidth = rightPanelWidth();
    const bool hadPanelContent = m_hasRightPanelContent;
    change();
    if (narrow() != wasNarrow) Q_EMIT narrowChanged();
    if (showRightPanel() != showedPanel || rightPanelWidth() != panelWidth || m_hasRightPanelContent != hadPanelContent)
        Q_EMIT rightPanelChanged();
}

void MainScreenModel::setWindowWidth(double width) {
    if (width == m_windowWidth) return;
    // Read before the change, because `messagesSeen` depends on the width through `narrow`.
    const bool wasSeen = messagesSeen();
    changeLayout([&] { m_windowWidth = width; });
    Q_EMIT windowWidthChanged();
    // An open narrow drawer stops covering the messages once the window is wide, and covers them again.
    if (messagesSeen() != wasSeen) followMessagesSight();
}

bool MainScreenModel::narrow() const { return mainlayout::isNarrow(m_windowWidth); }

void MainScreenModel::setHasRightPanelContent(bool has) {
    if (has == m_hasRightPanelContent) return;
    changeLayout([&] { m_hasRightPanelContent = has; });
}

bool MainScreenModel::showRightPanel() const {
    return !narrow() && mainlayout::showsRightPanel(m_windowWidth, m_hasRightPanelContent);
}

// Passes true for the content to ask about the window alone: would a panel fit if there were
// something to show.
bool MainScreenModel::hasRoomForRightPanel() const { return !narrow() && mainlayout::showsRightPanel(m_windowWidth, true); }

double MainScreenModel::rightPanelWidth() const { return mainlayout::rightPanelWidth(m_windowWidth, m_storedPanelWidth); }

// The drag changes the stored width, not the shown one. In a window 1000 wide the panel gets at
// most 355, so dragging a stored 400 by 20 to 380 moves nothing and sends no signal, while
// dragging it by 50 shows 350.
void MainScreenModel::dragRightPanel(double dx) {
    changeLayout([&] { m_storedPanelWidth = mainlayout::draggedPanelWidth(m_storedPanelWidth, dx); });
}

void MainScreenModel::toggleConversationsPanel() {
    const bool wasSeen = messagesSeen();
    m_conversationsPanelOpen = !m_conversationsPanelOpen;
    Q_EMIT conversationsPanelOpenChanged();
    // In the wide layout the drawer flag does not affect what is seen, so the message list is left
    // alone.
    if (messagesSeen() != wasSeen) followMessagesSight();
}

// The scope's window is where key presses are watched, so the old item's window signal is dropped
// before the new one is followed.
void MainScreenModel::setKeyScope(QQuickItem *scope) {
    if (m_keyScope == scope) return;
    if (m_keyScope) disconnect(m_keyScope, &QQuickItem::windowChanged, this, nullptr);
    m_keyScope = scope;
    if (m_keyScope) connect(m_keyScope, &QQuickItem::windowChanged, this, &MainScreenModel::watchKeyScopeWindow);
    // The new scope may already sit in a window, in which case no windowChanged would come for it;
    // a null scope takes the filter off the old window.
    watchKeyScopeWindow();
    Q_EMIT keyScopeChanged();
}

void MainScreenModel::watchKeyScopeWindow() {
    QQuickWindow *window = m_keyScope ? m_keyScope->window() : nullptr;
    if (window == m_keyWindow) return;
    // The filter is moved rather than added, so that presses in a window the scope has left no
    // longer reach this object.
    if (m_keyWindow) m_keyWindow->removeEventFilter(this);
    m_keyWindow = window;
    if (m_keyWindow) m_keyWindow->installEventFilter(this);
}

// Watches the window's key presses for the global search shortcut alone, and only while the key
// scope has active focus. Every other event goes to the base class.
bool MainScreenModel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || watched != m_keyWindow || !m_keyScope || !m_keyScope->hasActiveFocus())
        return QObject::eventFilter(watched, event);
    // The cast is valid because the type test above has let through only KeyPress events.
    const auto *press = static_cast<QKeyEvent *>(event);
    const auto intent = shortcutIntentFor(press->key(), press->modifiers());
    if (!intent || intent->kind != ShortcutIntent::Kind::OpenGlobalSearch) return QObject::eventFilter(watched, event);
    // A true result consumes the press, so the window does not handle it as well.
    return handleKey(press->key(), int(press->modifiers()));
}

// Returns whether the key is a known shortcut, not whether it had an effect: with three spaces, a
// spaceIndex of 5 selects nothing and still returns true. Only an unknown key or a missing space
// source gives false.
bool MainScreenModel::handleKey(int key, int modifiers) {
    const auto intent = shortcutIntentFor(key, Qt::KeyboardModifiers(modifiers));
    if (!intent || !m_spaces) return false;
    using Kind = ShortcutIntent::Kind;
    switch (intent->kind) {
    case Kind::SelectSpace: {
        const QStringList ids = m_spaces->spaceIds();
        if (intent->spaceIndex < ids.size()) m_spaces->selectSpace(ids.at(intent->spaceIndex));
        break;
    }
    case Kind::OpenGlobalSearch:
        // In the current chat's scope when a conversation is selected, else in the messages scope.
        if (m_spaces->currentSpaceId()) Q_EMIT globalSearchRequested(hasSelection());
        openSearch(false);
        break;
    case Kind::ToggleInChatSearch:
        // Never closes the window; switches an open one to the current chat.
        if (m_spaces->currentSpaceId() && hasSelection()) {
            Q_EMIT globalSearchRequested(true);
            openSearch(true);
        }
        break;
    // The model does not know which message is hovered, so these three only signal and leave the
    // action to the receiver.
    case Kind::ReplyToHovered: Q_EMIT replyToHoveredRequested(); break;
    case Kind::EditHovered: Q_EMIT editHoveredRequested(); break;
    case Kind::StartThreadOnHovered: Q_EMIT startThreadOnHoveredRequested(); break;
    }
    return true;
}

} // namespace vintorra
