/*
 * Tracks the single hovered row as a small state machine of hovered id, pending exit, hide timer
 * and menu flag. Changes of the row pass through one setter, which sends the signals; entering,
 * opening a menu and clearing first cancel a waiting hide.
 */
#include "presentation/widgets/messages/timeline_hover.h"

namespace vintorra {

TimelineHover::TimelineHover(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void TimelineHover::setHovered(const QString &messageId) {
    if (m_hoveredId == messageId) return;
    // The new id is stored before any signal goes out, so a slot that reads hoveredId already sees
    // it. The old row is released before the new one is announced.
    const QString previous = std::exchange(m_hoveredId, messageId);
    if (!previous.isEmpty()) Q_EMIT unhovered(previous);
    if (!messageId.isEmpty()) Q_EMIT hovered(messageId);
    Q_EMIT hoveredIdChanged();
}

void TimelineHover::enter(const QString &messageId) {
    if (messageId.isEmpty()) return;
    // An open menu keeps its row; the pointer wandering over other rows meanwhile changes nothing.
    if (m_menuOpen && messageId != m_hoveredId) return;
    m_hideTimer.reset();
    m_pendingExitId.clear();
    setHovered(messageId);
}

void TimelineHover::exit(const QString &messageId) {
    // Moving from A to B may report B's enter before A's exit; the late exit no longer matches and
    // is dropped.
    if (m_menuOpen || messageId.isEmpty() || messageId != m_hoveredId) return;
    m_pendingExitId = messageId;
    m_hideTimer = m_clock.startTimer(kHideDelay, false, this, [this] {
        m_hideTimer.reset();
        if (m_menuOpen || m_pendingExitId != m_hoveredId) return;
        m_pendingExitId.clear();
        setHovered({});
    });
}

bool TimelineHover::openMenu(const QString &messageId) {
    if (m_menuOpen || messageId.isEmpty()) return false;
    m_hideTimer.reset();
    m_pendingExitId.clear();
    setHovered(messageId);
    m_menuOpen = true;
    Q_EMIT menuOpenChanged();
    return true;
}

void TimelineHover::menuClosed() {
    if (!m_menuOpen) return;
    m_menuOpen = false;
    Q_EMIT menuOpenChanged();
    // Works only because the menu flag is already down: exit returns at once while a menu is open.
    exit(m_hoveredId);
}

void TimelineHover::clear() {
    m_hideTimer.reset();
    m_pendingExitId.clear();
    if (m_menuOpen) {
        m_menuOpen = false;
        Q_EMIT menuOpenChanged();
    }
    setHovered({});
}

} // namespace vintorra
