/*
 * Forwards the DTLS parameters to the repository unread and turns an exception into a failed
 * Result; success carries no value, only that the await completed.
 */
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ConnectRtcTransportUseCase::execute(QString roomId, QString transportId, QJsonObject dtlsParameters) {
    try {
        co_await m_repository.connectTransport(roomId, transportId, dtlsParameters);
        co_return Result<void>::success();
    } catch (...) {
        co_return rtcFailure<void>(std::current_exception());
    }
}

} // namespace vintorra
