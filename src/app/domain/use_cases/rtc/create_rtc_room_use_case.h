#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Opens (or finds) the room of a direct call: the conversation, with a limit of two.
class CreateRtcRoomUseCase {
public:
    explicit CreateRtcRoomUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString conversationId, std::optional<QString> spaceId = std::nullopt, std::optional<QString> targetUserId = std::nullopt);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
