#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Joins a running room by its id.
class JoinRtcRoomUseCase {
public:
    explicit JoinRtcRoomUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString roomId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
