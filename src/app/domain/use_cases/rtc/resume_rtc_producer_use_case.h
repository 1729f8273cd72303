#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Resumes a local producer on the service.
class ResumeRtcProducerUseCase {
public:
    explicit ResumeRtcProducerUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString producerId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
