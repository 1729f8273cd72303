/*
 * Turns two bus events into titled snack bar notices. When QML has finished building the object,
 * componentComplete() looks up the bus and the snack bar and hands them to bind(), which
 * subscribes; each event then goes through a function that picks its texts and on to show().
 * Either service may be absent, in which case nothing is shown.
 */
#include "presentation/widgets/commands/ephemeral_command_listener_state.h"

#include "core/di/service_locator.h"
#include "domain/events/integration_events.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace ephemeralnotices {

// Trimming only decides whether the reply is blank; the text itself is shown with its spacing
// kept.
EphemeralNotice forCommandReply(const QString &content) {
    return {QStringLiteral("Только вы видите это"), QStringLiteral("visibility_off"),
            content.trimmed().isEmpty() ? QStringLiteral("Команда выполнена") : content};
}

EphemeralNotice forFailedVote(const QString &message) {
    return {QStringLiteral("Опрос не обновлён"), QStringLiteral("error_outline"),
            message.trimmed().isEmpty() ? QStringLiteral("Не удалось обновить опрос") : message};
}

} // namespace ephemeralnotices

EphemeralCommandListenerState::EphemeralCommandListenerState(QObject *parent) : QObject(parent) {}

EphemeralCommandListenerState::~EphemeralCommandListenerState() = default;

void EphemeralCommandListenerState::componentComplete() {
    if (m_bound) return;
    auto &locator = ServiceLocator::instance();
    EventBus *bus = locator.isRegistered<EventBus>() ? &locator.get<EventBus>() : nullptr;
    SnackBarService *snackBar = locator.isRegistered<SnackBarService>() ? &locator.get<SnackBarService>() : nullptr;
    bind(bus, snackBar);
}

void EphemeralCommandListenerState::bind(EventBus *bus, SnackBarService *snackBar) {
    // Set even when both pointers are null, so an earlier bind() keeps componentComplete() from
    // going to the registry.
    m_bound = true;
    m_snackBar = snackBar;
    // Cleared before the check for a bus, so binding again, even to none, does not keep the former
    // subscriptions.
    m_replies = {};
    m_failedVotes = {};
    if (!bus) return;
    m_replies = bus->on<SlashCommandEphemeralEvent>(
        this, [this](const SlashCommandEphemeralEvent &e) { show(ephemeralnotices::forCommandReply(e.content)); });
    m_failedVotes = bus->on<PollVoteFailedEvent>(
        this, [this](const PollVoteFailedEvent &e) { show(ephemeralnotices::forFailedVote(e.message)); });
}

void EphemeralCommandListenerState::show(const EphemeralNotice &notice) {
    if (!m_snackBar) return;
    m_snackBar->showTitledMessage(notice.title, notice.iconName, notice.body, kNoticeTime);
}

} // namespace vintorra
