#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Leaves a room; answers whether the room ended with it ("room_ended", false when absent).
class LeaveRtcRoomUseCase {
public:
    explicit LeaveRtcRoomUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<bool>> execute(QString roomId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
