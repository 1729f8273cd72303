/*
 * Requests a consumer through the repository and hands the reply object on unparsed, so callers
 * read its fields themselves; exceptions come back as a failed Result.
 */
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> ConsumeRtcMediaUseCase::execute(QString roomId, QString transportId, QString producerId, QJsonObject rtpCapabilities) {
    try {
        QJsonObject reply = co_await m_repository.consume(roomId, transportId, producerId, rtpCapabilities);
        co_return Result<QJsonObject>::success(std::move(reply));
    } catch (...) {
        co_return rtcFailure<QJsonObject>(std::current_exception());
    }
}

} // namespace vintorra
