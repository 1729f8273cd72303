/*
 * Announces a local producer through the repository and returns its id. The arguments are not
 * checked here, and an appData of nullopt is passed on as nullopt.
 */
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QString>> ProduceRtcMediaUseCase::execute(QString roomId, QString transportId, QString kind, QJsonObject rtpParameters, std::optional<QJsonObject> appData) {
    try {
        QString id = co_await m_repository.produce(roomId, transportId, kind, rtpParameters, appData);
        co_return Result<QString>::success(std::move(id));
    } catch (...) {
        co_return rtcFailure<QString>(std::current_exception());
    }
}

} // namespace vintorra
