#pragma once

#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/invitation_frame_decoder.h"
#include "data/datasources/websocket/presence_frame_decoder.h"
#include "data/datasources/websocket/session_event_decoder.h"
#include "data/datasources/websocket/space_frame_decoder.h"
#include "data/datasources/websocket/space_tag_frame_decoder.h"

namespace vintorra::testing {

// The frame router over one client with every feature's decoder registered, as the area modules
// register them: frames a test pushes reach the holders the way they do in the program.
struct FrameDecoders {
    explicit FrameDecoders(WebSocketClient &client) : router(client) {
        for (FrameDecoder *decoder : std::initializer_list<FrameDecoder *>{&spaces, &invitations, &tags, &presence, &session})
            router.add(*decoder);
    }

    FrameRouter router;
    SpaceFrameDecoder spaces;
    InvitationFrameDecoder invitations;
    SpaceTagFrameDecoder tags;
    PresenceFrameDecoder presence;
    SessionEventDecoder session;
};

} // namespace vintorra::testing
