#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Lets the service start sending a consumer (once it exists locally).
class ResumeRtcConsumerUseCase {
public:
    explicit ResumeRtcConsumerUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString consumerId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
