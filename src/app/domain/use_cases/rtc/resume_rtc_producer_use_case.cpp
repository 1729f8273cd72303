/*
 * Resumes the producer through the repository and returns the outcome as a Result; the id is
 * captured by value for the inner coroutine.
 */
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ResumeRtcProducerUseCase::execute(QString producerId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<void>(
        [&repo, producerId]() -> QCoro::Task<> {
            co_await repo.resumeProducer(producerId);
        });
}

} // namespace vintorra
