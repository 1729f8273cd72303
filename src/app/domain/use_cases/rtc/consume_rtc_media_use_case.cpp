#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> ConsumeRtcMediaUseCase::execute(QString roomId, QString transportId, QString producerId, QJsonObject rtpCapabilities) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<QJsonObject>(
        [&repo, roomId, transportId, producerId, rtpCapabilities]() -> QCoro::Task<QJsonObject> {
            co_return co_await repo.consume(roomId, transportId, producerId, rtpCapabilities);
        });
}

} // namespace vintorra
