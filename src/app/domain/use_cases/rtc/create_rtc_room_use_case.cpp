#include "domain/use_cases/rtc/create_rtc_room_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> CreateRtcRoomUseCase::execute(QString conversationId, std::optional<QString> spaceId, std::optional<QString> targetUserId) {
    try {
        // A call to a member without a direct chat yet names no conversation: the service makes one.
        std::optional<QString> conversation;
        if (!conversationId.isEmpty()) conversation = conversationId;
        QJsonObject reply = co_await m_repository.createRoom(conversation, targetUserId, spaceId, qint64(2));
        co_return Result<QJsonObject>::success(std::move(reply));
    } catch (...) {
        co_return rtcFailure<QJsonObject>(std::current_exception());
    }
}

} // namespace vintorra
