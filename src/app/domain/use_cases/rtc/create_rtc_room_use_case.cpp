#include "domain/use_cases/rtc/create_rtc_room_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> CreateRtcRoomUseCase::execute(QString conversationId, std::optional<QString> spaceId, std::optional<QString> targetUserId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<QJsonObject>(
        [&repo, conversationId, spaceId, targetUserId]() -> QCoro::Task<QJsonObject> {
            co_return co_await repo.createRoom(conversationId, targetUserId, spaceId, qint64(2));
        });
}

} // namespace vintorra
