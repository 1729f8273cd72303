/*
 * Joins a room through the repository and returns the raw reply object.
 */
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> JoinRtcRoomUseCase::execute(QString roomId) {
    RtcRepository &repo = m_repository;
    // The lambda holds its own copy of roomId and does not capture this.
    co_return co_await guardRtcResult<QJsonObject>(
        [&repo, roomId]() -> QCoro::Task<QJsonObject> {
            co_return co_await repo.joinRoom(roomId);
        });
}

} // namespace vintorra
