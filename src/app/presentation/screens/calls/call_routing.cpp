#include "presentation/screens/calls/call_routing.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "domain/events/call_events.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace {
constexpr Millis kFailedCallShown = 4s;
} // namespace

CallRouting::CallRouting(QObject *parent)
    : CallRouting(ServiceLocator::instance().find<RtcProvider>(), ServiceLocator::instance().find<Navigator>(),
                  ServiceLocator::instance().find<EventBus>(), ServiceLocator::instance().find<SnackBarService>(),
                  parent) {}

CallRouting::CallRouting(RtcProvider *provider, Navigator *navigator, EventBus *bus, SnackBarService *notices,
                         QObject *parent)
    : QObject(parent), m_provider(provider), m_navigator(navigator), m_notices(notices) {
    if (provider) {
        m_previous = provider->state().status;
        connect(provider, &RtcProvider::callChanged, this, &CallRouting::onCallChanged);
    }
    if (navigator) connect(navigator, &Navigator::changed, this, &CallRouting::callPageChanged);
    if (bus)
        m_openRequests = bus->on<OpenCallScreenEvent>(this, [this](const OpenCallScreenEvent &) {
            if (!m_provider) return;
            const RtcCallStatus status = m_provider->state().status;
            if (status == RtcCallStatus::active || status == RtcCallStatus::connecting) openCallScreen();
        });
}

bool CallRouting::isCallPageOpen() const { return m_navigator && m_pageId != 0 && m_navigator->isShown(m_pageId); }

void CallRouting::openCallScreen() {
    if (!m_navigator || isCallPageOpen()) return;
    m_pageId = m_navigator->push(QString::fromLatin1(kCallPage));
}

void CallRouting::onCallChanged() {
    if (!m_provider) return;
    const RtcCallState &state = m_provider->state();
    const RtcCallStatus status = state.status;
    const bool wasRinging = m_previous == RtcCallStatus::incoming || m_previous == RtcCallStatus::outgoing;
    const bool running = status == RtcCallStatus::active || status == RtcCallStatus::connecting;
    // A voice channel has its own page; its joins never open the call page.
    const bool voiceChannel = m_provider->isInVoiceChannel() || m_provider->isConnectingToVoiceChannel();
    if (wasRinging && running && !voiceChannel && !isCallPageOpen()) {
        openCallScreen();
    } else if ((status == RtcCallStatus::idle || status == RtcCallStatus::ended) && !state.error && isCallPageOpen()) {
        m_navigator->close(m_pageId);
    } else if (status == RtcCallStatus::idle && wasRinging && state.error && !state.error->isEmpty() && !isCallPageOpen() &&
               m_notices) {
        m_notices->showMessage(*state.error, kFailedCallShown, {}, {}, true);
    }
    m_previous = status;
}

} // namespace vintorra
