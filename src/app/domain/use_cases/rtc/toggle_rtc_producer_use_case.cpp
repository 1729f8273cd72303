#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ToggleRtcProducerUseCase::execute(QString producerId, bool paused) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<void>(
        [&repo, producerId, paused]() -> QCoro::Task<> {
            if (paused) co_await repo.pauseProducer(producerId);
            else co_await repo.resumeProducer(producerId);
        });
}

} // namespace vintorra
