#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Pauses (flag set) or resumes a local producer on the service.
class ToggleRtcProducerUseCase {
public:
    explicit ToggleRtcProducerUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString producerId, bool paused);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
