#pragma once

#include "core/events/event_bus.h"
#include "presentation/screens/message_list_scroller.h"
#include "presentation/widgets/messages/direct_chat_header.h"
#include "presentation/widgets/messages/timeline_hover.h"
#include "presentation/widgets/messages/timeline_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vintorra {

class AppearanceProvider;
class ConversationsProvider;
class MainScreenScroll;
class MessageScrollSource;
class MessagesProvider;
class PresenceProvider;

// The message list on screen as the scrolling driver moves it: a ListView, item 0 newest.
class TimelineListScroller : public MessageListScroller {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    explicit TimelineListScroller(QObject *parent = nullptr) : MessageListScroller(parent) {}
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    QCoro::Task<> scrollTo(int index, double alignment, Curve curve, Millis duration) override;
    void jumpTo(int index) override;
    // Scrolls the list for a key: Up and Down by a line, Page Up and Page Down by most of a screen,
    // Home to the oldest loaded message (older pages then follow); false for any other key. The
    // newest message (End) is the scrolling driver's jump.
    Q_INVOKABLE bool scrollByKey(int key);

signals:
    void viewChanged();

private Q_SLOTS:
    void keepPinned();
    void release();

private:
    void position(int index, int mode);

    QPointer<QQuickItem> m_view;
    // Brought to the newest message by a jump: stays there as rows settle, until the user scrolls.
    bool m_pinnedToNewest = false;
    bool m_repositioning = false;
    bool m_positioning = false;
};

// What the messages panel of the main screen shows and does: the selected conversation's header
// values, the timeline rows of the registry's message list, the scrolling driver (paging, the jump
// to the newest message, jumps to a message) and the row actions. Views bind to it; it reads the
// holders from the registry and has nothing to show without them.
class MessagesPanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vintorra::TimelineModel *timeline READ timeline CONSTANT)
    // A message list of its own (an open thread's); the registry's list when never given.
    Q_PROPERTY(QObject *messagesObject READ messagesObject WRITE setMessagesObject NOTIFY boundChanged)
    // The list shows a thread: no thread is started from its rows.
    Q_PROPERTY(bool isThread READ isThread WRITE setIsThread NOTIFY boundChanged)
    Q_PROPERTY(vintorra::TimelineHover *hover READ hover NOTIFY boundChanged)
    Q_PROPERTY(vintorra::MainScreenScroll *scroll READ scroll NOTIFY boundChanged)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY conversationChanged)
    Q_PROPERTY(QString conversationName READ conversationName NOTIFY conversationChanged)
    Q_PROPERTY(bool isDirect READ isDirect NOTIFY conversationChanged)
    Q_PROPERTY(bool isPublic READ isPublic NOTIFY conversationChanged)
    Q_PROPERTY(bool isPending READ isPending NOTIFY listStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listStateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY listStateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY listStateChanged)
    Q_PROPERTY(int attentionCount READ attentionCount NOTIFY attentionCountChanged)
    // The attention button's text: the count, "99+" above 99.
    Q_PROPERTY(QString attentionBadge READ attentionBadge NOTIFY attentionCountChanged)
    // The header's title: the conversation's name, "Удалённый аккаунт" for a deleted companion.
    Q_PROPERTY(QString title READ title NOTIFY companionChanged)
    // A direct chat's companion; empty values for other conversations.
    Q_PROPERTY(QString companionId READ companionId NOTIFY companionChanged)
    Q_PROPERTY(QString companionAvatarUrl READ companionAvatarUrl NOTIFY companionChanged)
    Q_PROPERTY(bool companionDeleted READ companionDeleted NOTIFY companionChanged)
    Q_PROPERTY(bool companionOnline READ companionOnline NOTIFY companionChanged)
    Q_PROPERTY(QString presenceText READ presenceText NOTIFY companionChanged)
    // Nothing can be written while the first page loads (older pages leave the field alone, so typing
    // goes on while scrolling back) or to a companion who deleted the account.
    Q_PROPERTY(bool composerEnabled READ composerEnabled NOTIFY composerEnabledChanged)

public:
    // How long after one's own send the list goes down to the newest message.
    static constexpr Millis kFollowOwnSendDelay{100};

    explicit MessagesPanelModel(QObject *parent = nullptr);
    ~MessagesPanelModel() override;

    void classBegin() override {}
    void componentComplete() override;
    // Tests hand the holders in; the view's model takes them from the registry.
    void bind(MessagesProvider *messages, ConversationsProvider *conversations, PresenceProvider *presence = nullptr);
    // Message bodies are set in the chat text size the user chose, and follow a new choice.
    void followTextSize(AppearanceProvider *appearance);

    TimelineModel *timeline() { return &m_timeline; }
    QObject *messagesObject() const;
    void setMessagesObject(QObject *messages);
    bool isThread() const { return m_isThread; }
    void setIsThread(bool isThread);
    MessagesProvider *messages() const;
    TimelineHover *hover() { return m_hover.get(); }
    MainScreenScroll *scroll() { return m_scroll.get(); }
    bool hasConversation() const;
    QString conversationName() const;
    bool isDirect() const;
    bool isPublic() const;
    bool isPending() const;
    bool isLoading() const;
    bool hasMore() const;
    QString loadError() const;
    int attentionCount() const;
    QString attentionBadge() const;
    QString title() const { return m_header.title; }
    QString companionId() const { return m_header.companionId; }
    QString companionAvatarUrl() const { return m_header.avatarUrl; }
    bool companionDeleted() const { return m_header.deleted; }
    bool companionOnline() const { return m_header.online; }
    QString presenceText() const { return m_header.presenceText; }
    bool composerEnabled() const;

    Q_INVOKABLE void retryLoad();
    // The message under the pointer when its menu offers `action` ("reply", "edit", or "thread" for
    // starting or opening its thread): what Ctrl+R, Ctrl+E and Ctrl+Shift+T act on. Empty otherwise.
    Q_INVOKABLE QString hoveredTarget(const QString &action) const;
    Q_INVOKABLE void deleteMessage(const QString &messageId);
    Q_INVOKABLE void retryMessage(const QString &messageId);
    Q_INVOKABLE void toggleReaction(const QString &messageId, const QString &key);
    // The quick reaction bar for a message, anchored at a point of an area of the given size:
    // {x, y, width, height, below, entries: [{emoji, key, selected}]}; the current space's presets
    // or the built-in reactions.
    Q_INVOKABLE QVariantMap quickBar(const QString &messageId, double anchorX, double anchorY, double areaWidth,
                                     double areaHeight) const;
    Q_INVOKABLE void copy(int row, const QString &selectedText);
    // A system row's icon and its tone by the row's type ({icon, tone}, `timeline::systemRowLook`).
    Q_INVOKABLE QVariantMap systemRowLook(const QString &systemType) const;
    Q_INVOKABLE void activateLink(const QString &link);
    // A tap on a row's avatar or author name: the author's profile.
    Q_INVOKABLE void openAuthor(int row, double windowWidth);
    // A tap on a mention of a row's body (its index among the message's mentions): a person's
    // profile opens here; for a group mention the answer tells the view which members sheet to
    // show: {sheet: "all" | "online" | "tag" | "", title, tagId, spaceId}.
    Q_INVOKABLE QVariantMap tapMention(int row, int mentionIndex, double windowWidth);
    // A row's visible fraction changed (mention read, attention seen or hidden).
    Q_INVOKABLE void reportVisibility(int row, double previousFraction, double fraction);

signals:
    void boundChanged();
    void conversationChanged();
    void listStateChanged();
    void attentionCountChanged();
    void companionChanged();
    void composerEnabledChanged();

private:
    void syncContext();
    void syncHeader();
    void followNewest();
    void bindList(MessagesProvider *messages);

    TimelineModel m_timeline;
    int m_shownAttentionCount = 0;
    std::unique_ptr<TimelineHover> m_hover;
    std::unique_ptr<MessageScrollSource> m_source;
    std::unique_ptr<MainScreenScroll> m_scroll;
    QPointer<MessagesProvider> m_messages;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<PresenceProvider> m_presence;
    DirectChatHeader m_header;
    bool m_composerEnabled = false;
    Subscription m_presetsUpdated;
    bool m_completed = false;
    bool m_ownList = false;
    bool m_isThread = false;
    QPointer<MessagesProvider> m_givenList;
    // The list stood at the newest message when the rows now arriving at that end were announced.
    bool m_atNewestBeforeArrival = false;
    std::optional<qint64> m_newestIndexBeforeArrival;
    // One jump to the newest per turn of the event loop: a burst of arrivals lays the list out once.
    bool m_followQueued = false;
};

} // namespace vintorra
