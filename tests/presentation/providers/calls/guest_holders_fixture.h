/*
 * Wires the two guest holders to a scripted service, so that a test sets a reply, runs an action
 * and reads what the holder shows. A reply travels from ws through the repository and the use
 * cases into invites or lobby, while notices of the service enter through deliver and the bus. The
 * clock is shared by the socket, the repository, two of the invite use cases and the lobby, so
 * advancing it moves them together.
 */
#pragma once

// The guest invite and lobby holders over the real voice repository and use cases, an in-memory
// WebSocket client answering as the service does, the event bus and a ManualClock.
#include "../../../support/async_helpers.h"
#include "../../../support/fake_websocket_client.h"
#include "../../../support/manual_clock.h"

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/rtc_repository_impl.h"
#include "data/services/call_sound_service.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/use_cases/rtc/guest_invite_use_cases.h"
#include "presentation/providers/calls/guest_invite_provider.h"
#include "presentation/providers/calls/guest_lobby_provider.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vintorra::testing {

inline QJsonObject guestLinkJson(const QString &token, const QString &label = {}, const QString &status = "active") {
    QJsonObject link{{"invite_token", token},
                     {"join_url", "https://calls.example/join/" + token},
                     {"expires_at", 1800000000},
                     {"max_uses", 5},
                     {"uses_count", 1},
                     {"status", status}};
    // An empty label leaves the key out of the reply instead of sending an empty string.
    if (!label.isEmpty()) link.insert("label", label);
    return link;
}

inline QJsonObject waitingGuestJson(const QString &id, const QString &name) {
    return QJsonObject{{"guest_id", id}, {"display_name", name}, {"joined_at", "2026-01-15T11:59:00Z"}};
}

// Members are built in the order written, so each has to stand below those passed to its
// constructor.
struct GuestHoldersFixture : ::testing::Test {
    ManualClock clock;
    FakeWebSocketClient ws{&clock};
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    EventBus bus;
    RtcRepositoryImpl repository{ws, config, logger, &clock};
    GenerateGuestInviteUseCase generate{repository, clock};
    ListGuestInvitesUseCase listLinks{repository, clock};
    RevokeGuestInviteUseCase revoke{repository};
    ListWaitingGuestsUseCase listGuests{repository};
    AdmitGuestUseCase admit{repository};
    RejectGuestUseCase reject{repository};
    GuestInviteProvider invites{bus, {generate, listLinks, revoke}};
    GuestLobbyProvider lobby{bus, {listGuests, admit, reject}, nullptr, clock};

    QStringList tokens() const {
        QStringList out;
        for (const GuestInviteLinkEntity &link : invites.links()) out << link.inviteToken;
        return out;
    }
    QStringList guestIds() const {
        QStringList out;
        for (const WaitingGuest &guest : lobby.waitingGuests()) out << guest.guestId;
        return out;
    }
    template <typename Event>
    void deliver(Event event) {
        // Pumping after the emit lets work that the handlers queue run before the caller checks
        // anything.
        bus.emit(std::move(event));
        pumpEvents();
    }
    void loadLinks(const QJsonArray &links) {
        // The reply has to be in place before the load asks for it.
        ws.replyWith("voice.invite.list", {{"invites", links}});
        runTask(invites.loadLinks("r1"));
    }
    // The load also binds the lobby to the room, which the tests of later events rely on.
    void loadGuests(const QJsonArray &guests, const QString &room = "r1") {
        ws.replyWith("voice.guest.list", {{"guests", guests}});
        runTask(lobby.loadWaitingGuests(room));
    }
};

} // namespace vintorra::testing
