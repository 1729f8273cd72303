/*
 * Turns session and space-list state into the page shown at start-up and into navigation. Each
 * change signal leads to rebuild(), which takes a snapshot, lets decideGate() judge it and then
 * carries out the decision. Loads, flag changes and navigation that follow from a decision wait
 * until after the frame and check the state again there, because it may have moved on. Bus events
 * about invitations and spaces come in beside this path and start loads or the activation wait.
 * Nothing works until componentComplete() has fetched the services.
 */
#include "presentation/screens/app_initializer_model.h"

#include "core/di/service_locator.h"
#include "domain/events/auth_events.h"
#include "domain/events/space_events.h"
#include "core/utils/task.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/session_state_source.h"
#include "presentation/navigation/space_list_source.h"
#include "presentation/utils/after_frame.h"

#include <QDebug>

#include <utility>

namespace vintorra {

AppInitializerModel::AppInitializerModel(QObject *parent) : QObject(parent) {}

AppInitializerModel::~AppInitializerModel() = default;

// Runs once QML has set the properties, so `m_pageId` already has its value when isShown() first
// uses it.
void AppInitializerModel::componentComplete() {
    auto &locator = ServiceLocator::instance();
    m_navigator = &locator.get<Navigator>();
    m_session = &locator.get<SessionStateSource>();
    m_spaces = &locator.get<SpaceListSource>();
    m_bus = &locator.get<EventBus>();

    connect(m_session, &SessionStateSource::changed, this, &AppInitializerModel::rebuild);
    connect(m_spaces, &SpaceListSource::changed, this, &AppInitializerModel::rebuild);
    m_checkedSubscription = m_bus->on<InvitationsCheckedEvent>(
        this, [this](const InvitationsCheckedEvent &e) { onInvitationsChecked(e.hasInvitations()); });
    m_activatedSubscription = m_bus->on<InvitationsActivatedEvent>(this, [](const InvitationsActivatedEvent &e) {
        qDebug().noquote() << "AppInitializer: Received InvitationsActivatedEvent - acceptedCount:" << e.acceptedCount;
    });
    m_spacesSubscription = m_bus->on<SpacesLoadedEvent>(this, [this](const SpacesLoadedEvent &e) {
        QStringList ids;
        for (const auto &space : e.spaces) ids.append(space.spaceId);
        onSpacesLoaded(ids);
    });
    // The signals report only later changes, so the state already reached is evaluated once here.
    rebuild();

    // The initial invitation check runs after the first frame.
    afterFrame(this, [this] {
        // A wait that is already running is left alone, so the initial check and the bus event
        // don't start two.
        if (!isShown() || !isAuthenticated() || !m_session->emailVerified() || !m_session->hasPendingInvitations() ||
            m_session->isWaitingForInvitationActivation()) {
            return;
        }
        qDebug().noquote() << "AppInitializer: Initial state has pending invitations, starting activation wait";
        startActivationWait();
    });
}

bool AppInitializerModel::isShown() const { return m_navigator && m_navigator->isShown(m_pageId); }

bool AppInitializerModel::isAuthenticated() const {
    return m_session && m_session->state() == SessionState::Authenticated;
}

// Safe to repeat at any change: it reads the whole state afresh and keeps only the last decision,
// the load request and the pending route between runs.
void AppInitializerModel::rebuild() {
    if (!m_session || !m_spaces) return;
    GateInput in;
    in.state = m_session->state();
    in.waitsForVerification = m_session->waitsForVerification();
    in.isCheckingInvitations = m_session->isCheckingInvitations();
    in.waitingForActivation = m_session->isWaitingForInvitationActivation();
    in.spacesLoaded = m_session->spacesLoaded();
    in.spaceCount = m_spaces->spaceCount();
    in.spacesLoading = m_spaces->isLoading();
    in.spacesError = m_spaces->errorText();
    in.spacesLoadRequested = m_spacesLoadRequested;
    const GateDecision decision = decideGate(in);

    if (decision.markSpacesLoaded) {
        afterFrame(this, [this] {
            if (isAuthenticated() && !m_session->spacesLoaded()) m_session->setSpacesLoaded(true);
        });
    }
    if (decision.requestSpaces) {
        // Set now and not in the callback, so that another rebuild before the frame already tells
        // decideGate() the load was requested.
        m_spacesLoadRequested = true;
        afterFrame(this, [this] {
            if (isAuthenticated() && m_spaces) spawn(m_spaces->loadSpaces(), "AppInitializer.loadSpaces");
        });
    }
    route(decision.route);

    // Listeners are told only when the page or message differs, or on the first run, when even a
    // decision equal to the default must be announced. The new decision is stored first, so they
    // read the new values.
    const bool differs = decision.page != m_decision.page || decision.message != m_decision.message;
    m_decision = decision;
    if (differs || !m_built) Q_EMIT changed();
    m_built = true;
}

void AppInitializerModel::route(GateDecision::Route route) {
    // One navigation per frame, to where the latest state points: a state that changes again
    // before the frame (signed out, then the connection failed) must not be routed on the first.
    m_pendingRoute = route;
    // None also overwrites the pending route, so a callback already scheduled then navigates
    // nowhere. If Welcome is followed by ConnectionFailure within one frame, the second call
    // returns here and the single callback finds ConnectionFailure.
    if (route == GateDecision::Route::None || m_routing) return;
    m_routing = true;
    afterFrame(this, [this] {
        // Cleared before navigating, so a state change caused by the navigation can schedule its
        // own callback.
        m_routing = false;
        const GateDecision::Route route = std::exchange(m_pendingRoute, GateDecision::Route::None);
        if (!isShown()) return;
        switch (route) {
        case GateDecision::Route::ConnectionFailure:
            // The route was chosen before the frame, so each case confirms that the session still
            // calls for it.
            if (m_session->state() == SessionState::ConnectionFailure)
                m_navigator->replaceShown(m_pageId, QStringLiteral("ConnectionFailureScreen"));
            break;
        case GateDecision::Route::Registration:
            if (isAuthenticated() && m_session->waitsForVerification())
                m_navigator->replaceShown(m_pageId, QStringLiteral("RegistrationFlowScreen"));
            break;
        case GateDecision::Route::Welcome:
            // Clearing the request flag below lets the spaces be requested again for the next
            // session.
            if (isAuthenticated() || m_session->state() == SessionState::ConnectionFailure) break;
            // The sign-out has emptied the user's state already (the session scope).
            m_spacesLoadRequested = false;
            m_navigator->replaceShown(m_pageId, QStringLiteral("/welcome"));
            break;
        case GateDecision::Route::None: break;
        }
    });
}

// Calls the load directly, past decideGate() and the request flag, which may still be set from the
// first attempt. A load in progress is not doubled.
void AppInitializerModel::retry() {
    if (isShown() && isAuthenticated() && !m_spaces->isLoading()) spawn(m_spaces->loadSpaces(), "AppInitializer.retry");
}

void AppInitializerModel::startActivationWait() {
    // Raised before the coroutine starts, because callers test this flag to avoid a second wait.
    m_session->setWaitingForInvitationActivation(true);
    QPointer<AppInitializerModel> self(this);
    QPointer<SessionStateSource> session(m_session);
    // The pointers are passed as parameters, which are copied into the coroutine frame. Captures
    // would live in the temporary lambda, which is gone by the time the wait resumes.
    spawn(
        [](QPointer<AppInitializerModel> self, QPointer<SessionStateSource> session) -> QCoro::Task<> {
            co_await session->waitForInvitationActivation();
            if (!self || !session) co_return;
            // Lowers the flag only while this page is shown and the user is signed in, so a wait
            // that ends after a sign-out leaves the session's flag untouched.
            if (self->isShown() && self->isAuthenticated()) session->setWaitingForInvitationActivation(false);
        }(self, session),
        "AppInitializer.waitForInvitationActivation");
}

// For a verified user, pending invitations start the wait and no invitations lead straight to
// loading the spaces. With an unverified address neither happens.
void AppInitializerModel::onInvitationsChecked(bool hasInvitations) {
    qDebug().noquote() << "AppInitializer: Received InvitationsCheckedEvent - hasInvitations:"
                       << (hasInvitations ? "true" : "false");
    if (!isShown()) return;
    if (m_session->waitsForVerification()) {
        qDebug().noquote() << "AppInitializer: Ignoring InvitationsCheckedEvent - registration flow (handled by "
                              "RegistrationFlowScreen)";
        return;
    }
    if (!isAuthenticated()) {
        qDebug().noquote() << "AppInitializer: Ignoring InvitationsCheckedEvent - user not authenticated";
        return;
    }
    if (hasInvitations && m_session->emailVerified()) {
        if (!m_session->isWaitingForInvitationActivation()) startActivationWait();
        return;
    }
    if (!hasInvitations && m_session->emailVerified() && !m_spaces->isLoading()) {
        spawn(m_spaces->loadSpaces(), "AppInitializer.loadSpaces");
    }
}

void AppInitializerModel::onSpacesLoaded(const QStringList &spaceIds) {
    qDebug().noquote() << "AppInitializer: Received SpacesLoadedEvent - spaces count:" << spaceIds.size();
    if (!isShown()) return;
    if (!isAuthenticated()) {
        qDebug().noquote() << "AppInitializer: Ignoring SpacesLoadedEvent - user not authenticated";
        return;
    }
    if (m_session->waitsForVerification()) {
        qDebug().noquote() << "AppInitializer: Ignoring SpacesLoadedEvent - registration flow in progress";
        return;
    }
    // Deferred like the same step in rebuild(), and checked again because a sign-out may come
    // before the frame ends.
    afterFrame(this, [this] {
        if (isAuthenticated()) m_session->setSpacesLoaded(true);
    });
    // Spaces arriving while invitations are pending count as their activation. With two loaded
    // spaces the event carries 2 and both ids; this class's own handler only logs it, so nothing
    // loops.
    if (!spaceIds.isEmpty() && m_session->hasPendingInvitations()) {
        m_bus->emit(InvitationsActivatedEvent(spaceIds.size(), spaceIds));
    }
}

} // namespace vintorra
