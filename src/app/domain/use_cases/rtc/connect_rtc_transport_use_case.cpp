#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> ConnectRtcTransportUseCase::execute(QString roomId, QString transportId, QJsonObject dtlsParameters) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<void>(
        [&repo, roomId, transportId, dtlsParameters]() -> QCoro::Task<> {
            co_await repo.connectTransport(roomId, transportId, dtlsParameters);
        });
}

} // namespace vintorra
