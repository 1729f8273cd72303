#pragma once

#include "core/utils/clock.h"
#include "presentation/screens/message_list_scroller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessageScrollSource;
class SnackBarService;

// The main screen's driving of the open conversation's message list: pages older messages in as
// the user scrolls up, says when to offer the jump to the newest message, brings a given message
// or the first one needing attention into view, and highlights the message it scrolled to for 2 s.
//
// The main screen owns one for its lifetime; the message panel binds to `showScrollToBottom` and
// `highlightedMessageId`, its list adapter attaches itself (`attachList`) while the list is on
// screen and reports every change of the visible items (`onScroll`). The source must outlive it.
class MainScreenScroll : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the messages panel's model")
    Q_PROPERTY(bool showScrollToBottom READ showScrollToBottom NOTIFY changed)
    // Empty while no message is highlighted.
    Q_PROPERTY(QString highlightedMessageId READ highlightedMessageId NOTIFY changed)

public:
    static constexpr Millis kScrollDuration{300};
    static constexpr Millis kHighlightDuration{2000};
    // Paging starts once an item this close to the end of the list is visible.
    static constexpr int kPagingThreshold = 5;

    MainScreenScroll(MessageScrollSource &source, Clock &clock, SnackBarService *snackBar, QObject *parent = nullptr);
    ~MainScreenScroll() override;

    bool showScrollToBottom() const { return m_showScrollToBottom; }
    QString highlightedMessageId() const { return m_highlightedMessageId; }

    Q_INVOKABLE void attachList(vintorra::MessageListScroller *list);
    Q_INVOKABLE void detachList(vintorra::MessageListScroller *list);
    bool isListAttached() const { return !m_list.isNull(); }

    // Every change of the visible items (their indexes): the jump-to-newest flag and paging.
    void onScroll(const QList<int> &visibleIndexes);
    Q_INVOKABLE void onScroll(const QVariantList &visibleIndexes);

    // Brings the message into view (loading the messages around it when it is not loaded) and
    // highlights it; "Сообщение не найдено." when it is known nowhere. Failures of the loading and
    // of the scroll reach the caller.
    QCoro::Task<> scrollToMessage(QString messageId);
    // Brings the first message needing attention into view, dismisses the marker and highlights
    // the message; nothing when nothing needs attention. A failed scroll still dismisses and
    // highlights, then reaches the caller.
    QCoro::Task<> scrollToAttention();
    // Item 0 into view: animated (ease-out) or at once; nothing while no list is on screen.
    Q_INVOKABLE void scrollToBottom(bool animate = true);

    // For views, without waiting; failures are logged.
    Q_INVOKABLE void goToMessage(const QString &messageId);
    Q_INVOKABLE void goToAttention();

    // Ends the highlight timer; nothing happens after this (the screen is going away).
    void dispose();

signals:
    void changed();

private:
    void setHighlight(const QString &messageId);

    MessageScrollSource &m_source;
    Clock &m_clock;
    QPointer<SnackBarService> m_snackBar;
    QPointer<MessageListScroller> m_list;
    bool m_showScrollToBottom = false;
    QString m_highlightedMessageId;
    DeferredTimer m_highlightTimer;
    bool m_disposed = false;
};

} // namespace vintorra
