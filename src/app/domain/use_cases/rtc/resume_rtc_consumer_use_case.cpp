#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ResumeRtcConsumerUseCase::execute(QString consumerId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<void>(
        [&repo, consumerId]() -> QCoro::Task<> {
            co_await repo.resumeConsumer(consumerId);
        });
}

} // namespace vintorra
