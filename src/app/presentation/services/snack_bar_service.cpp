/*
 * Keeps the state of one message and announces each change of it through a single signal. Script
 * calls and titled notices both go through showMessage, which overwrites the previous message and
 * starts the timer for a timed one. Timeout, sign-out and a used action all end in dismiss.
 */
#include "presentation/services/snack_bar_service.h"

#include "presentation/utils/qml_singleton.h"

#include <QSignalBlocker>

namespace vintorra {

SnackBarService::SnackBarService(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

SnackBarService::~SnackBarService() = default;

SnackBarService *SnackBarService::create(QQmlEngine *, QJSEngine *) {
    return qmlSingletonFromRegistry<SnackBarService>();
}

void SnackBarService::showMessage(const QString &text, Millis duration, const QString &actionLabel,
                                  std::function<void()> action, bool isError) {
    // A timer left running from the previous message would dismiss the new one early, or end a
    // lasting one.
    if (m_timer) m_timer->stop();
    m_shown = true;
    m_text = text;
    m_actionLabel = actionLabel;
    m_action = std::move(action);
    m_isError = isError;
    m_title.clear();
    m_iconName.clear();
    // A negative duration counts as lasting too, and starts no timer.
    m_lasting = duration <= Millis{0};
    ++m_serial;
    if (duration > Millis{0}) {
        if (!m_timer) {
            m_timer = m_clock.createTimer();
            m_timer->setSingleShot(true);
            connect(m_timer.get(), &ClockTimer::timeout, this, &SnackBarService::dismiss);
        }
        m_timer->start(duration);
    }
    Q_EMIT changed();
}

void SnackBarService::showTitledMessage(const QString &title, const QString &iconName, const QString &text,
                                        Millis duration) {
    // One change for the whole notice: the plain message is set up first, quietly.
    QSignalBlocker quiet(this);
    // This clears the title and icon, so they are set after it; its own changed() is blocked.
    showMessage(text, duration);
    m_title = title;
    m_iconName = iconName;
    quiet.unblock();
    Q_EMIT changed();
}

void SnackBarService::show(const QString &text, int durationMs, const QString &actionLabel, const QJSValue &action,
                           bool isError) {
    std::function<void()> callback;
    // Anything but a function leaves the callback empty, and triggerAction then only dismisses.
    if (action.isCallable()) callback = [action]() mutable { action.call(); };
    showMessage(text, Millis(durationMs), actionLabel, std::move(callback), isError);
}

void SnackBarService::dismiss() {
    if (m_timer) m_timer->stop();
    // Repeated calls emit nothing once the message is gone.
    if (!m_shown) return;
    m_shown = false;
    m_action = {};
    Q_EMIT changed();
}

QCoro::Task<> SnackBarService::resetForSignOut() {
    dismiss();
    co_return;
}

void SnackBarService::triggerAction() {
    // Taken out first because dismiss clears m_action. Running it last lets the action show a new
    // message that stays up.
    auto action = std::move(m_action);
    dismiss();
    if (action) action();
}

} // namespace vintorra
