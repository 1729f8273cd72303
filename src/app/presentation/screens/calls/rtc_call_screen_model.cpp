#include "presentation/screens/calls/rtc_call_screen_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/calls/call_banner_model.h"

namespace vintorra {

RtcCallScreenModel::RtcCallScreenModel(QObject *parent)
    : RtcCallScreenModel(ServiceLocator::instance().find<RtcProvider>(), parent,
                         ServiceLocator::instance().find<ConversationsProvider>(),
                         ServiceLocator::instance().find<SnackBarService>()) {}

RtcCallScreenModel::RtcCallScreenModel(RtcProvider *provider, QObject *parent, ConversationsProvider *conversations,
                                       SnackBarService *notices)
    : QObject(parent), m_provider(provider), m_conversations(conversations), m_errorNotice(notices) {
    if (provider) connect(provider, &RtcProvider::callChanged, this, &RtcCallScreenModel::onCallChanged);
    if (conversations) connect(conversations, &ConversationsProvider::listsChanged, this, &RtcCallScreenModel::changed);
}

QString RtcCallScreenModel::title() const {
    if (!m_provider) return {};
    const RtcCallState &state = m_provider->state();
    if (const auto peer = callPeer(m_conversations, state.conversationId, state.callerId)) return peer->displayName();
    if (const auto &name = state.callerName) return *name;
    const std::optional<User> me = m_provider->currentUser();
    for (const RtcParticipant &p : m_provider->participants())
        if (!me || p.userId != me->userId) return p.displayName();
    return {};
}

bool RtcCallScreenModel::over() const {
    if (!m_provider) return true;
    const RtcCallState &state = m_provider->state();
    return (state.status == RtcCallStatus::idle || state.status == RtcCallStatus::ended) && !state.error;
}

QString RtcCallScreenModel::error() const { return m_provider ? m_provider->state().error.value_or(QString()) : QString(); }

namespace {
bool callIsLive(const RtcProvider *provider) {
    return provider && (provider->state().status == RtcCallStatus::active || provider->state().status == RtcCallStatus::connecting);
}
} // namespace

QString RtcCallScreenModel::conversationId() const {
    return m_provider ? m_provider->state().conversationId.value_or(QString()) : QString();
}

bool RtcCallScreenModel::errorOverlay() const { return !error().isEmpty() && !callIsLive(m_provider); }

void RtcCallScreenModel::onCallChanged() {
    m_errorNotice.follow(error(), callIsLive(m_provider));
    Q_EMIT changed();
    if (over() && !m_closeAsked) {
        m_closeAsked = true;
        Q_EMIT closeRequested();
    }
}

void RtcCallScreenModel::endCall() {
    if (m_provider && !m_ending) finishThenClose(m_provider->endCall(), "end call");
}

void RtcCallScreenModel::dismissError() {
    if (m_provider && !m_ending) finishThenClose(m_provider->leaveCall(), "leave failed call");
}

void RtcCallScreenModel::finishThenClose(QCoro::Task<> finish, const char *what) {
    m_ending = true;
    spawn(
        [](QPointer<RtcCallScreenModel> self, QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            if (!self) co_return;
            self->m_ending = false;
            if (!self->m_closeAsked) {
                self->m_closeAsked = true;
                Q_EMIT self->closeRequested();
            }
        }(this, std::move(finish)),
        what);
}

} // namespace vintorra
