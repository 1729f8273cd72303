#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// Which message row of one list shows the hover toolbar. The row and the toolbar report the
// pointer entering and leaving; leaving starts a 200 ms hide, so the pointer can cross the gap
// from a row to its toolbar (or to the next row) without the toolbar flickering away. While the
// row's menu is open nothing hides; closing the menu runs the leave step. One controller per
// list, so only one toolbar exists however many rows there are.
class TimelineHover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by MessagesPanelModel")
    // Empty while no row is hovered.
    Q_PROPERTY(QString hoveredId READ hoveredId NOTIFY hoveredIdChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuOpenChanged)

public:
    static constexpr Millis kHideDelay{200};

    explicit TimelineHover(Clock &clock, QObject *parent = nullptr);

    QString hoveredId() const { return m_hoveredId; }
    bool menuOpen() const { return m_menuOpen; }

    Q_INVOKABLE void enter(const QString &messageId);
    Q_INVOKABLE void exit(const QString &messageId);
    // A menu opening for a row; false while another request is being served (ignored).
    Q_INVOKABLE bool openMenu(const QString &messageId);
    Q_INVOKABLE void menuClosed();
    // The list went away or changed conversation.
    Q_INVOKABLE void clear();

signals:
    void hoveredIdChanged();
    void menuOpenChanged();
    // For the hovered-message state the keyboard shortcuts act on.
    void hovered(const QString &messageId);
    void unhovered(const QString &messageId);

private:
    void setHovered(const QString &messageId);

    Clock &m_clock;
    QString m_hoveredId;
    QString m_pendingExitId;
    bool m_menuOpen = false;
    DeferredTimer m_hideTimer;
};

} // namespace vintorra
