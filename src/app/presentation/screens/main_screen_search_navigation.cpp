#include "presentation/screens/main_screen_search_navigation.h"

#include "core/utils/clock.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/services/snack_bar_service.h"

#include <qcoro/qcorosignal.h>

namespace vintorra {

namespace {

// Ends a suppression however the navigation leaves (returned, failed, or its screen went away).
class SuppressionScope {
public:
    SuppressionScope(MainScreenSearchNavigation *navigation, int token) : m_navigation(navigation), m_token(token) {}
    ~SuppressionScope() {
        if (m_navigation) m_navigation->endAutoLoadSuppression(m_token);
    }
    SuppressionScope(const SuppressionScope &) = delete;
    SuppressionScope &operator=(const SuppressionScope &) = delete;

private:
    QPointer<MainScreenSearchNavigation> m_navigation;
    int m_token;
};

} // namespace

MainScreenSearchNavigation::MainScreenSearchNavigation(Clock &clock, SpaceListSource *spaces, ConversationsProvider *conversations,
                                                       MessagesProvider *messages, SnackBarService *snackBar, QObject *parent)
    : QObject(parent), m_clock(clock), m_spaces(spaces), m_conversations(conversations), m_messages(messages), m_snackBar(snackBar) {}

int MainScreenSearchNavigation::beginAutoLoadSuppression(const QString &conversationId) {
    m_suppressed = conversationId;
    return ++m_suppressionCounter;
}

void MainScreenSearchNavigation::endAutoLoadSuppression(int token) {
    if (token == m_suppressionCounter) m_suppressed.reset();
}

// The list loads on its own once bound; this waits until it has finished.
QCoro::Task<> MainScreenSearchNavigation::waitForLoad() {
    QPointer<MessagesProvider> messages = m_messages;
    while (messages && messages->isLoading()) co_await qCoro(messages.data(), &MessagesProvider::loadStateChanged);
}

QCoro::Task<> MainScreenSearchNavigation::openGlobalSearchResult(SearchMessageResult hit) {
    if (!m_spaces || !m_conversations || !m_messages) co_return;
    const std::optional<QString> currentSpace = m_spaces->currentSpaceId();
    if (!currentSpace) co_return;
    m_messages->clear();
    SuppressionScope suppression(this, beginAutoLoadSuppression(hit.conversationId));
    const QString spaceId = hit.spaceId.isEmpty() ? *currentSpace : hit.spaceId;
    const Conversation selected = m_conversations->selectConversationForSearchResult(hit.conversationId, spaceId);
    MessagesProvider::Selection around;
    around.aroundMsgIndex = hit.msgIndex;
    m_messages->setSelectedConversation(selected, around);
    QPointer<MainScreenSearchNavigation> self(this);
    co_await waitForLoad();
    if (!self || !m_messages) co_return;
    // The page around a deleted message still carries its tombstone: gone all the same.
    const Message *found = m_messages->model()->find(hit.messageId);
    if (found && !found->isDeleted) {
        m_messages->activate();
        Q_EMIT scrollToMessageRequested(hit.messageId);
    } else if (m_snackBar) {
        m_snackBar->showMessage(QStringLiteral("Сообщение больше недоступно."), Millis(kGoneNoticeMs));
    }
}

QCoro::Task<> MainScreenSearchNavigation::openConversationFromGlobalSearch(QString conversationId) {
    if (!m_spaces || !m_conversations || !m_messages) co_return;
    const std::optional<QString> currentSpace = m_spaces->currentSpaceId();
    if (!currentSpace) co_return;
    const Conversation selected = m_conversations->selectConversationForSearchResult(conversationId, *currentSpace);
    // The main screen reacts to that selection as to any other: the list is loading it already
    // (or holds it), and loading it a second time would only show the same page twice.
    QPointer<MainScreenSearchNavigation> self(this);
    if (m_messages->currentConversationIdText() != selected.id) {
        m_messages->clear();
        SuppressionScope suppression(this, beginAutoLoadSuppression(selected.id));
        m_messages->setSelectedConversation(selected);
        co_await waitForLoad();
    } else {
        co_await waitForLoad();
    }
    if (!self || !m_messages) co_return;
    m_messages->activate();
    m_clock.singleShot(Millis(kScrollToNewestDelayMs), this, [this] { Q_EMIT scrollToBottomRequested(); });
}

} // namespace vintorra
