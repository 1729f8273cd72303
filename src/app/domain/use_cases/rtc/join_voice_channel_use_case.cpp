/*
 * Joins a voice channel through createRoom, passing only the conversation; unlike
 * CreateRtcRoomUseCase it gives no limit of two and no target user.
 */
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> JoinVoiceChannelUseCase::execute(QString conversationId) {
    try {
        QJsonObject reply = co_await m_repository.createRoom(conversationId);
        co_return Result<QJsonObject>::success(std::move(reply));
    } catch (...) {
        co_return rtcFailure<QJsonObject>(std::current_exception());
    }
}

} // namespace vintorra
