/*
 * Fetches a room's state after checking its id.
 */
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<RtcRoom>> GetRtcRoomStateUseCase::execute(QString roomId) {
    if (roomId.isEmpty()) co_return Result<RtcRoom>::failure(ValidationException(QStringLiteral("roomId is required")));
    try {
        RtcRoom room = co_await m_repository.getRoomState(roomId);
        co_return Result<RtcRoom>::success(std::move(room));
    } catch (...) {
        // Failures of the request get the "Failed to get room state: " text passed along; the
        // empty-id failure above does not go through here.
        co_return rtcFailure<RtcRoom>(std::current_exception(), QStringLiteral("Failed to get room state: "));
    }
}

} // namespace vintorra
