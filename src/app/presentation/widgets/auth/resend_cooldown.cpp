/*
 * Runs a one-second countdown that views follow through `changed`; the timer is dropped when the
 * wait ends or is reset, and zero seconds remaining means that no wait is active.
 */
#include "presentation/widgets/auth/resend_cooldown.h"

namespace vintorra {

void ResendCooldown::start() {
    m_remaining = kSeconds;
    // Starting again during a wait replaces the old timer, so two do not count down together.
    m_timer = m_clock.periodicTimer(1s);
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
        if (--m_remaining <= 0) {
            m_remaining = 0;
            m_timer.reset();
        }
        Q_EMIT changed();
    });
    m_timer->start();
    Q_EMIT changed();
}

void ResendCooldown::reset() {
    m_timer.reset();
    m_remaining = 0;
    Q_EMIT changed();
}

QString ResendCooldown::label() const {
    const QString base = QStringLiteral("Отправить код повторно");
    if (m_remaining <= 0) return base;
    // The wait never exceeds a minute, so it reads from 0:60 down to 0:01.
    return base + QStringLiteral(" (0:%1)").arg(m_remaining, 2, 10, QLatin1Char('0'));
}

} // namespace vintorra
