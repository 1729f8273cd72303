#pragma once

#include "core/events/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <qqmlintegration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ConversationsProvider;
class MainScreenSearchNavigation;
class MessageSearchProvider;
class MessagesProvider;
class SearchUiProvider;
struct SearchMessageResult;
class SessionStateSource;
class SpaceListSource;

// The main screen's frame: what it shows for the session and space list, the layout the window
// width allows (narrow drawer or desktop row with an optional right panel), the right panel's
// width, and the keyboard shortcuts. It also decides when the user can see the selected
// conversation's messages: the message list is active (and marks read what arrives) only then.
class MainScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Each property (or group) has its own signal, told only when its value changes: a window being
    // resized moves `windowWidth` on every pixel but flips `narrow` once, and a space list that
    // changes many times a second leaves `content` alone.
    // 0 progress indicator, 1 first-space creation, 2 the frame
    Q_PROPERTY(int content READ content NOTIFY contentChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY narrowChanged)
    Q_PROPERTY(bool hasRightPanelContent READ hasRightPanelContent WRITE setHasRightPanelContent NOTIFY rightPanelChanged)
    Q_PROPERTY(bool showRightPanel READ showRightPanel NOTIFY rightPanelChanged)
    Q_PROPERTY(double rightPanelWidth READ rightPanelWidth NOTIFY rightPanelChanged)
    Q_PROPERTY(bool conversationsPanelOpen READ conversationsPanelOpen NOTIFY conversationsPanelOpenChanged)
    // The first-space page is still at work (creating, then uploading the picture): it stays shown
    // even though the list already holds the new space, so that the picture is not dropped with it.
    Q_PROPERTY(bool firstSpaceBusy READ firstSpaceBusy WRITE setFirstSpaceBusy NOTIFY firstSpaceBusyChanged)
    // The global search of this screen (none without the search use cases): its window's state and
    // its message hits; the window shows while it is open and a space is selected. Both are made when
    // the screen's component is complete, after the views' first bindings have read them.
    Q_PROPERTY(vintorra::SearchUiProvider *searchUi READ searchUi NOTIFY searchCreated)
    Q_PROPERTY(vintorra::MessageSearchProvider *messageSearch READ messageSearch NOTIFY searchCreated)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY searchShownChanged)
    // The screen's item: while the keyboard is anywhere inside it, the window's key presses that a
    // text field would otherwise keep for itself come to this screen first (see keyScope()).
    Q_PROPERTY(QQuickItem *keyScope READ keyScope WRITE setKeyScope NOTIFY keyScopeChanged)

public:
    enum Content { Progress = 0, CreateFirstSpace = 1, Frame = 2 };
    Q_ENUM(Content)

    explicit MainScreenModel(QObject *parent = nullptr);
    ~MainScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    int content() const { return m_content; }
    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    bool narrow() const;
    bool hasRightPanelContent() const { return m_hasRightPanelContent; }
    void setHasRightPanelContent(bool has);
    bool showRightPanel() const;
    // Whether the window is wide enough for a right-hand panel; without room, what would open in
    // it opens as a page instead.
    Q_INVOKABLE bool hasRoomForRightPanel() const;
    double rightPanelWidth() const;
    bool conversationsPanelOpen() const { return m_conversationsPanelOpen; }
    bool firstSpaceBusy() const { return m_firstSpaceBusy; }
    void setFirstSpaceBusy(bool busy);

    SearchUiProvider *searchUi() const { return m_searchUi; }
    ConversationsProvider *conversations() const;
    MessageSearchProvider *messageSearch() const { return m_messageSearch; }
    MainScreenSearchNavigation *searchNavigation() const { return m_searchNavigation; }
    bool searchShown() const;
    // Opens the window for the current space: in the current chat's scope when one is selected (or
    // `currentChat` is asked), else in the messages scope. Nothing without a current space.
    Q_INVOKABLE void openSearch(bool currentChat);
    // Closes the window and drops the message hits.
    Q_INVOKABLE void closeSearch();
    // The conversation list's search button: closes an open window (dropping its hits), else opens
    // it as `openSearch(false)` does.
    Q_INVOKABLE void toggleSearch();
    // The window's open actions: navigate, then close (when this screen is still there).
    QCoro::Task<> openMessageResult(SearchMessageResult hit);
    QCoro::Task<> openConversationResult(QString conversationId);

    // The resize handle: dragging left widens the panel.
    Q_INVOKABLE void dragRightPanel(double dx);
    Q_INVOKABLE void toggleConversationsPanel();
    // Routes a key press; true when it was a shortcut of this screen.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // Ctrl+K opens the search from the composer too, where the text field (on X11, "delete to the
    // end of the line") would otherwise take it and never let it reach the screen.
    QQuickItem *keyScope() const { return m_keyScope; }
    void setKeyScope(QQuickItem *scope);
    // The application came back to the foreground or left it (followed from the application once
    // the screen is complete): presence is told whether the window has the user's focus, and the
    // message list is deactivated while the window is away and activated again when it is back.
    // Back in front: the connection is checked and a session waiting on a failed connection retries
    // at once.
    void applicationStateChanged(Qt::ApplicationState state);
    // Whether the user can see the message list: the window is in front (as it is when the screen
    // opens) and, in the narrow layout, the conversation list does not cover it.
    bool messagesSeen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportFocus(bool focused);
    void watchKeyScopeWindow();
    void createSearch();
    // Tells the push handler which conversation is open and whether the window is in front.
    void tellPushHandler();

signals:
    void contentChanged();
    void windowWidthChanged();
    void narrowChanged();
    // hasRightPanelContent, showRightPanel or rightPanelWidth.
    void rightPanelChanged();
    void conversationsPanelOpenChanged();
    void firstSpaceBusyChanged();
    // Ctrl+K / Ctrl+F for the search window (with a current space): in the current chat's scope
    // or in the messages scope.
    void globalSearchRequested(bool currentChatScope);
    void replyToHoveredRequested();
    void editHoveredRequested();
    void startThreadOnHoveredRequested();
    void searchShownChanged();
    // searchUi and messageSearch, once each, when made.
    void searchCreated();
    void keyScopeChanged();
    // The message list should bring this message into view and highlight it.
    void scrollToMessageRequested(const QString &messageId);
    void scrollToBottomRequested();

private:
    void rebuild();
    // The frame shows the current space's conversations: they load when the list holder is on
    // another space and not loading (a running load is left to finish, then looked at again).
    void loadCurrentSpaceConversations();
    // Another conversation was selected: the right-hand panels of the one left close (an open
    // thread only when it belongs to another conversation).
    void selectedConversationChanged();
    void showSelectedMessages();
    // The message list is active exactly while it is seen and a conversation is selected; becoming
    // active marks read what the list shows.
    void followMessagesSight();
    bool hasSelection() const;
    // Runs `change`, then tells the layout signals whose values it changed.
    template <typename Change>
    void changeLayout(Change &&change);

    // A click on a desktop notification opens its place in this window; the notification server
    // does not bring the window forward, so it comes forward itself.
    void bringWindowForward();

    QPointer<QQuickItem> m_keyScope;
    QPointer<QQuickWindow> m_keyWindow;
    Subscription m_notificationTaps;
    QPointer<SessionStateSource> m_session;
    QPointer<SpaceListSource> m_spaces;
    QPointer<ConversationsProvider> m_conversations;
    QPointer<MessagesProvider> m_messages;
    SearchUiProvider *m_searchUi = nullptr;
    MessageSearchProvider *m_messageSearch = nullptr;
    MainScreenSearchNavigation *m_searchNavigation = nullptr;
    QString m_selectedConversationId;
    int m_content = Progress;
    double m_windowWidth = 0;
    bool m_hasRightPanelContent = false;
    double m_storedPanelWidth;
    bool m_conversationsPanelOpen = false;
    bool m_inFront = true;
    bool m_selectingFirst = false;
    bool m_firstSpaceBusy = false;
};

} // namespace vintorra
