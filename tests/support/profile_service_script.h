#pragma once

#include "fake_http_server.h"
#include "fake_websocket_client.h"

#include <QJsonObject>

namespace vintorra::testing {

// The service side of the profile editor, scripted on the fakes: "user.me" answers the user "u1"
// ("ann", a@x.io) with `firstName`, saves succeed, and an avatar upload reserves "f1" at a PUT
// address the HTTP fake accepts.
inline void scriptProfileService(FakeWebSocketClient &client, FakeHttpServer &http, const QString &firstName) {
    http.route("PUT", "/put/f1", {200, {}, {}, true});
    client.replyWith("file.get_upload_url", QJsonObject{{"upload_url", http.url("/put/f1").toString()},
                                                        {"file_id", "f1"}, {"expires_at", 1900000000}});
    client.replyWith("file.confirm_upload", QJsonObject{{"success", true}});
    client.replyWith("user.update_profile", QJsonObject{{"success", true}});
    client.replyWith("user.me", QJsonObject{{"user_id", "u1"}, {"username", "ann"}, {"email", "a@x.io"},
                                            {"first_name", firstName}});
}

} // namespace vintorra::testing
