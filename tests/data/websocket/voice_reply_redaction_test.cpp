/*
 * Runs reply and event frames through the log redactor and searches the resulting JSON text for
 * the token they carried. The token stands in a field of its own, in join addresses under
 * differently spelled keys, and inside nested lists and objects, so the masking is checked by
 * place as well as by frame type.
 */
#include "data/datasources/websocket/frame_redactor.h"

#include "json_helpers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

// Invite tokens and join addresses of call invites never reach a log line, whatever the type of
// the reply frame that carries them.
TEST(VoiceReplyRedaction, InviteTokensAndJoinAddressesAreMasked) {
    const char *frames[] = {
        R"({"type": "voice.invite.generate.response", "request_id": "1", "payload": {"invite_token": "SECRETTOKEN1",
            "join_url": "https://quorvalin.app/call/join/SECRETTOKEN1", "label": "Гости"}})",
        R"({"type": "response", "request_id": "2", "payload": {"invites": [{"invite_token": "SECRETTOKEN1",
            "join_url": "https://quorvalin.app/c/SECRETTOKEN1?src=x", "status": "active"}]}})",
        R"({"type": "voice.guest.admit.response", "payload": {"guest": {"joinUrl": "https://quorvalin.app/g/SECRETTOKEN1"}}})",
        R"({"type": "voice.invite.claimed", "payload": {"invite_token": "SECRETTOKEN1", "uses_count": 1}})",
        R"({"type": "voice.join.response", "payload": {"room_id": "r1", "join_link": "https://quorvalin.app/r/SECRETTOKEN1"}})",
    };
    for (const char *text : frames) {
        const QJsonObject masked = FrameRedactor::redactForLog(jsonObject(text));
        const QString logged = QString::fromUtf8(QJsonDocument(masked).toJson(QJsonDocument::Compact));
        EXPECT_FALSE(logged.contains("SECRETTOKEN1")) << logged.toStdString();
        // Only the token part of an address may go: a frame that held one must still show its
        // host. The claimed-invite frame has no address, so the second half lets it pass.
        EXPECT_TRUE(logged.contains("quorvalin.app") || !QString(text).contains("https")) << logged.toStdString();
    }
    // What identifies the call stays readable.
    const QJsonObject kept = FrameRedactor::redactForLog(jsonObject(
        R"({"type": "voice.join.response", "payload": {"room_id": "r1", "avatar_url": "https://cdn.quorvalin.app/a/u1.png"}})"));
    EXPECT_EQ(kept.value("payload").toObject().value("room_id").toString(), "r1");
}
