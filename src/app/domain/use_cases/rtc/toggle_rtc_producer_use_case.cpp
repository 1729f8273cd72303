/*
 * Picks the repository's pause or resume call by the flag and awaits it; an exception from either
 * becomes a failed Result through rtcFailure.
 */
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ToggleRtcProducerUseCase::execute(QString producerId, bool paused) {
    try {
        if (paused) co_await m_repository.pauseProducer(producerId);
        else co_await m_repository.resumeProducer(producerId);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

} // namespace vintorra
