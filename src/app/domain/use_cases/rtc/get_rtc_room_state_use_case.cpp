#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<RtcRoom>> GetRtcRoomStateUseCase::execute(QString roomId) {
    if (roomId.isEmpty()) co_return Result<RtcRoom>::failure(ValidationException(QStringLiteral("roomId is required")));
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<RtcRoom>(
        [&repo, roomId]() -> QCoro::Task<RtcRoom> { co_return co_await repo.getRoomState(roomId); },
        QStringLiteral("Failed to get room state: "));
}

} // namespace vintorra
