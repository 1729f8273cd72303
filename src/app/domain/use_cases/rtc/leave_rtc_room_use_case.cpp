/*
 * Leaves a room and reduces the reply to one flag.
 */
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<bool>> LeaveRtcRoomUseCase::execute(QString roomId) {
    try {
        const QJsonObject reply = co_await m_repository.leaveRoom(roomId);
        const QJsonValue ended = reply.value(QLatin1StringView("room_ended"));
        // Only a JSON true counts: a number 1 or the string "true" gives false, without an error.
        co_return Result<bool>::success(ended.isBool() && ended.toBool());
    } catch (...) {
        co_return rtcFailure<bool>(std::current_exception());
    }
}

} // namespace vintorra
