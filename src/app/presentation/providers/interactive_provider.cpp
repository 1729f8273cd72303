/*
 * Sends element presses and form submissions to their use cases and turns the answers into notes,
 * cooldowns and stale marks. A press passes the pending and cooldown checks, is marked pending,
 * and after the await goes to handleResponse or handleFailure; a submission shares those two
 * handlers but has no pending mark. State is kept per message or per action key, and clearMessage
 * drops a message's share when the bus reports it replaced or deleted. m_generation moves at
 * sign-out, so answers from the earlier session are ignored.
 */
#include "presentation/providers/interactive_provider.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/interactive_use_cases.h"

#include <QPointer>

namespace vintorra {

InteractiveProvider::InteractiveProvider(ClickInteractiveElementUseCase &click, EventBus &bus,
                                         SubmitInteractiveModalUseCase &submit, Clock &clock, QObject *parent)
    : QObject(parent), m_click(click), m_submit(submit), m_clock(clock) {
    // A replaced message may carry other elements, so the state gathered for its old content is
    // dropped just as for a deleted one.
    m_messageReplacedSubscription = bus.on<InteractiveMessageReplacedEvent>(
        this, [this](const InteractiveMessageReplacedEvent &e) { clearMessage(e.messageId); });
    m_messageDeletedSubscription = bus.on<InteractiveMessageDeletedEvent>(
        this, [this](const InteractiveMessageDeletedEvent &e) { clearMessage(e.messageId); });
}

InteractiveProvider::~InteractiveProvider() = default;

QCoro::Task<std::optional<ModalOpenPayload>> InteractiveProvider::activateElement(InteractiveElement element, Message message,
                                                                                  std::optional<QString> selectedValue) {
    QPointer<InteractiveProvider> self(this);
    const QString key = actionKey(message.id, element.actionId);
    // A repeated press is ignored silently: no request, no note and no signal.
    if (m_pending.contains(key) || isActionCoolingDown(message.id, element.actionId)) co_return std::nullopt;
    // The request needs a space, so a missing or blank one ends here with an error note, before
    // the action is marked pending.
    if (!message.spaceId || message.spaceId->trimmed().isEmpty()) {
        pushEphemeral(message.id, QStringLiteral("Не удалось выполнить действие: нет space_id."), true);
        co_return std::nullopt;
    }
    const quint64 generation = m_generation;
    m_pending.insert(key);
    Q_EMIT changed();

    ButtonClickRequest request{*message.spaceId, message.conversationId, message.id, element.actionId,
                               element.data,     element.signedToken,    std::move(selectedValue)};
    const Result<ButtonClickResponse> result = co_await m_click.execute(std::move(request));
    // Nothing of this object may be touched once it is gone. After a sign-out the pending key
    // needs no removal, since resetForSignOut has cleared the set.
    if (!self || generation != self->m_generation) co_return std::nullopt;
    std::optional<ModalOpenPayload> form;
    if (result.isSuccess()) {
        handleResponse(message.id, result.value());
        form = result.value().openModal;
    } else {
        handleFailure(message.id, key, result.error());
    }
    // Removed only after the answer is handled, so the action stays blocked until its notes and
    // any cooldown are in place.
    m_pending.remove(key);
    Q_EMIT changed();
    co_return form;
}

QCoro::Task<ModalSubmitOutcome> InteractiveProvider::submitModal(QString messageId, ModalOpenPayload payload,
                                                                  QJsonObject values) {
    QPointer<InteractiveProvider> self(this);
    const quint64 generation = m_generation;
    ModalSubmitRequest request{payload.token, std::move(values)};
    const Result<ButtonClickResponse> result = co_await m_submit.execute(std::move(request));
    if (!self || generation != self->m_generation) co_return ModalSubmitOutcome{};
    if (result.isFailure()) {
        // A rate limit on a form is kept under a key built from its token, apart from the key of
        // the button that opened it. The note is also returned, so the form can show the same text
        // as the message.
        const QString note = handleFailure(messageId, QStringLiteral("modal:") + payload.token, result.error());
        co_return ModalSubmitOutcome{false, {}, note};
    }
    const ButtonClickResponse &reply = result.value();
    handleResponse(messageId, reply);
    // Only a rejection that names fields is reported as unsuccessful here, with the errors for
    // those fields. Any other error text has already become a note through handleResponse.
    if (!reply.ok && !reply.fieldErrors.isEmpty())
        co_return ModalSubmitOutcome{false, reply.fieldErrors, reply.error.value_or(QString())};
    co_return ModalSubmitOutcome{true, {}, {}};
}

bool InteractiveProvider::isActionPending(const QString &messageId, const QString &actionId) const {
    return m_pending.contains(actionKey(messageId, actionId));
}

// Not const, because it also tidies up: an entry whose time has passed is removed together with
// its timer. With a limit of 15000 ms the action is blocked at 14999 and free at 15000, even if
// the timer has not fired yet.
bool InteractiveProvider::isActionCoolingDown(const QString &messageId, const QString &actionId) {
    const QString key = actionKey(messageId, actionId);
    const auto until = m_cooldownUntil.constFind(key);
    if (until == m_cooldownUntil.cend()) return false;
    if (*until > m_clock.monotonicMs()) return true;
    m_cooldownUntil.remove(key);
    m_cooldownTimers.remove(key);
    return false;
}

void InteractiveProvider::clearMessage(const QString &messageId) {
    m_stale.remove(messageId);
    m_notes.remove(messageId);
    // The colon ends the id, so clearing message "1" matches "1:ok" but not "12:ok".
    const QString prefix = messageId + QLatin1Char(':');
    m_pending.removeIf([&](const QString &key) { return key.startsWith(prefix); });
    m_cooldownUntil.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
    // Dropping a timer runs the deleter given in startCooldown, which stops it, so it cannot fire
    // for a cleared message.
    m_cooldownTimers.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
    Q_EMIT changed();
}

void InteractiveProvider::handleResponse(const QString &messageId, const ButtonClickResponse &reply) {
    if (reply.hasEphemeralText()) pushEphemeral(messageId, *reply.ephemeralText, false);
    // Independent of the text above: a rejected reply that carries both leaves two notes, the
    // ordinary one first.
    if (!reply.ok && reply.error) pushEphemeral(messageId, *reply.error, true);
}

// Writes `cooldown` only for a rate limit and leaves it alone for other errors; handleFailure
// starts from 0 and so reads an untouched value as no cooldown. The pointer may be null when only
// the text is wanted.
QString InteractiveProvider::failureNote(const ApiException &error, std::chrono::seconds *cooldown) {
    if (auto *limited = dynamic_cast<const RateLimitException *>(&error)) {
        // The cast cuts off fractions, so a wait of 1500 ms counts as 1 s, both in the text and in
        // the cooldown.
        const std::chrono::seconds wait = limited->retryAfter()
                                              ? std::chrono::duration_cast<std::chrono::seconds>(*limited->retryAfter())
                                              : defaultCooldown;
        if (cooldown) *cooldown = wait;
        return QStringLiteral("Слишком много нажатий, подождите %1с.").arg(wait.count());
    }
    if (auto *http = dynamic_cast<const HttpApiException *>(&error)) {
        switch (http->statusCode()) {
        case 400: return QStringLiteral("Ошибка запроса, попробуйте позже.");
        case 401: return QStringLiteral("Сессия истекла, войдите снова.");
        case 403: return QStringLiteral("Нет прав для этого действия.");
        case 409: return QStringLiteral("Интерактив временно недоступен.");
        case 410: return QStringLiteral("Действие больше недоступно.");
        case 503: return QStringLiteral("Сервис временно недоступен.");
        // Server errors without a text of their own get a general one, others keep their message:
        // 502 gives the general text, 404 the message of the exception.
        default: return http->statusCode() >= 500 ? QStringLiteral("Произошла ошибка.") : http->message();
        }
    }
    if (dynamic_cast<const NetworkException *>(&error) || dynamic_cast<const TimeoutException *>(&error))
        return QStringLiteral("Нет соединения, попробуйте ещё раз.");
    return error.message();
}

QString InteractiveProvider::handleFailure(const QString &messageId, const QString &key, const ApiException &error) {
    std::chrono::seconds cooldown{0};
    const QString note = failureNote(error, &cooldown);
    if (cooldown.count() > 0) startCooldown(key, cooldown);
    // Status 410 marks the whole message as stale, not just the pressed element. The mark stays
    // until clearMessage or a sign-out removes it.
    if (auto *http = dynamic_cast<const HttpApiException *>(&error); http && http->statusCode() == 410) m_stale.insert(messageId);
    pushEphemeral(messageId, note, true);
    return note;
}

void InteractiveProvider::startCooldown(const QString &key, std::chrono::seconds wait) {
    // The end is measured on the monotonic clock, so a change of the system time neither shortens
    // nor extends it. A new cooldown for the same key overwrites the earlier end.
    m_cooldownUntil.insert(key, m_clock.monotonicMs() + std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
    // Deleted later: the timer may be dropped from inside its own timeout.
    std::shared_ptr<ClockTimer> timer(m_clock.singleShotTimer(wait).release(), [](ClockTimer *t) {
        t->stop();
        t->deleteLater();
    });
    connect(timer.get(), &ClockTimer::timeout, this, [this, key, raw = timer.get()] {
        // A later cooldown of the same key has its own timer; this one only ends its own.
        if (m_cooldownTimers.value(key).get() != raw) return;
        m_cooldownUntil.remove(key);
        m_cooldownTimers.remove(key);
        Q_EMIT changed();
    });
    timer->start();
    m_cooldownTimers.insert(key, std::move(timer));  // replaces (and so cancels) the earlier one
}

void InteractiveProvider::pushEphemeral(const QString &messageId, const QString &text, bool isError) {
    QList<InteractiveEphemeral> &notes = m_notes[messageId];
    const InteractiveEphemeral note{text, isError};
    // Only the latest note is compared: the same error twice in a row appears once, while A, B, A
    // is kept as three notes. Beyond the limit the oldest notes go first.
    if (!notes.isEmpty() && notes.constLast() == note) return;
    while (notes.size() >= maxNotesPerMessage) notes.removeFirst();
    notes.append(note);
    Q_EMIT changed();
}

// Covers the same five containers that resetForSignOut empties; a new one has to be added in both
// places.
bool InteractiveProvider::holdsNothing() const {
    return m_pending.isEmpty() && m_cooldownUntil.isEmpty() && m_cooldownTimers.isEmpty() && m_stale.isEmpty() &&
           m_notes.isEmpty();
}

QCoro::Task<> InteractiveProvider::resetForSignOut() {
    // Moved before the containers are cleared and changed() is emitted, so requests still in
    // flight already count as belonging to the old session.
    ++m_generation;
    m_pending.clear();
    m_cooldownUntil.clear();
    m_cooldownTimers.clear();
    m_stale.clear();
    m_notes.clear();
    Q_EMIT changed();
    co_return;
}

} // namespace vintorra
