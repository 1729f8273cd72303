#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// The state of a room; an empty id fails with "roomId is required" without a request.
class GetRtcRoomStateUseCase {
public:
    explicit GetRtcRoomStateUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<RtcRoom>> execute(QString roomId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
