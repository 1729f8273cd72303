#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<bool>> LeaveRtcRoomUseCase::execute(QString roomId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<bool>(
        [&repo, roomId]() -> QCoro::Task<bool> {
            const QJsonObject reply = co_await repo.leaveRoom(roomId);
            const QJsonValue ended = reply.value(QLatin1StringView("room_ended"));
            co_return ended.isBool() && ended.toBool();
        });
}

} // namespace vintorra
