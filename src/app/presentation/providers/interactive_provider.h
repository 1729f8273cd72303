#pragma once

#include "core/events/event_bus.h"
#include "core/session/session_scoped.h"
#include "domain/entities/integration/interactive_action.h"
#include "domain/entities/integration/interactive_metadata.h"
#include "domain/entities/message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiException;
class Clock;
class ClockTimer;
class ClickInteractiveElementUseCase;
class SubmitInteractiveModalUseCase;

// A note under a bot message: the bot's short answer, or an error text.
struct InteractiveEphemeral {
    QString text;
    bool isError = false;
    bool operator==(const InteractiveEphemeral &) const = default;
};

// What became of one form submission. Not accepted when the request failed or when the bot refused
// some of the values; the note is the text left under the message (empty when none).
struct ModalSubmitOutcome {
    bool accepted = false;
    QHash<QString, QString> fieldErrors;
    QString note;
};

// The one holder behind every interactive bot message on screen. It sends presses, choices and form
// submissions, keeps a control from being pressed again while its request is in flight or while the
// service asked the client to slow down (429), remembers messages whose controls the service retired
// (410), and keeps the two latest distinct notes per message. A message replaced with new bot
// metadata, or deleted, starts afresh. Sign-out forgets everything.
class InteractiveProvider : public QObject, public SessionScoped {
    Q_OBJECT
public:
    // How long a control rests after a 429 that names no wait of whole seconds.
    static constexpr std::chrono::seconds defaultCooldown{60};
    static constexpr int maxNotesPerMessage = 2;

    InteractiveProvider(ClickInteractiveElementUseCase &click, EventBus &bus, SubmitInteractiveModalUseCase &submit,
                        Clock &clock, QObject *parent = nullptr);
    ~InteractiveProvider() override;

    // The form to open, or none. Nothing is sent while the control is in flight or resting.
    QCoro::Task<std::optional<ModalOpenPayload>> activateElement(InteractiveElement element, Message message,
                                                                 std::optional<QString> selectedValue);
    // Accepted unless the request failed or the bot named values it refused ("ok" false with
    // "errors"); a refused form stays open to be corrected.
    QCoro::Task<ModalSubmitOutcome> submitModal(QString messageId, ModalOpenPayload payload, QJsonObject values);

    bool isActionPending(const QString &messageId, const QString &actionId) const;
    bool isActionCoolingDown(const QString &messageId, const QString &actionId);
    bool isMessageStale(const QString &messageId) const { return m_stale.contains(messageId); }
    QList<InteractiveEphemeral> ephemeralsFor(const QString &messageId) const { return m_notes.value(messageId); }
    void clearMessage(const QString &messageId);

    // The note a failed request leaves under its message (a 429 also starts the control's rest, a
    // 410 retires the message's controls).
    static QString failureNote(const ApiException &error, std::chrono::seconds *cooldown = nullptr);

    bool holdsNothing() const;
    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    void changed();

private:
    static QString actionKey(const QString &messageId, const QString &actionId) {
        return messageId + QLatin1Char(':') + actionId;
    }
    void handleResponse(const QString &messageId, const ButtonClickResponse &reply);
    // The note it leaves under the message.
    QString handleFailure(const QString &messageId, const QString &key, const ApiException &error);
    void startCooldown(const QString &key, std::chrono::seconds wait);
    void pushEphemeral(const QString &messageId, const QString &text, bool isError);

    ClickInteractiveElementUseCase &m_click;
    SubmitInteractiveModalUseCase &m_submit;
    Clock &m_clock;
    QSet<QString> m_pending;
    QHash<QString, qint64> m_cooldownUntil;  // monotonic milliseconds
    QHash<QString, std::shared_ptr<ClockTimer>> m_cooldownTimers;
    QSet<QString> m_stale;
    QHash<QString, QList<InteractiveEphemeral>> m_notes;
    Subscription m_messageReplacedSubscription;
    Subscription m_messageDeletedSubscription;
    quint64 m_generation = 0;  // moves at sign-out: answers for the previous reader are dropped
};

} // namespace vintorra
