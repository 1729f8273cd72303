#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QString>> ProduceRtcMediaUseCase::execute(QString roomId, QString transportId, QString kind, QJsonObject rtpParameters, std::optional<QJsonObject> appData) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<QString>(
        [&repo, roomId, transportId, kind, rtpParameters, appData]() -> QCoro::Task<QString> {
            co_return co_await repo.produce(roomId, transportId, kind, rtpParameters, appData);
        });
}

} // namespace vintorra
