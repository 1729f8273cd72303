/*
 * Awaits the repository's resume call and reports success, or passes the caught exception to
 * rtcFailure so that the caller receives a Result.
 */
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ResumeRtcConsumerUseCase::execute(QString consumerId) {
    try {
        co_await m_repository.resumeConsumer(consumerId);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

} // namespace vintorra
