#pragma once

// Requests on the call sound channel as CallSoundService sends them, and the answer in short.
#include "async_helpers.h"

#include "data/services/call_sound_service.h"
#include "platform/method_channel.h"

#include <QVariantMap>

namespace vintorra::testing {

inline QVariantMap callSoundRequest(const char *asset, const char *id, bool loop = false) {
    return {{"asset", asset}, {"id", id}, {"loop", loop}};
}

// "ok", or the error code of the answer.
inline QString callSoundAnswer(const QString &method, const QVariantMap &arguments) {
    try {
        runTask(MethodChannel(CallSoundService::channelName()).invokeMethod(method, arguments));
        return QStringLiteral("ok");
    } catch (const MethodChannelException &e) {
        return e.code();
    }
}

} // namespace vintorra::testing
