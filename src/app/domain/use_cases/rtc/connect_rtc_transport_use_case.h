#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Hands the client's DTLS parameters of a transport to the service.
class ConnectRtcTransportUseCase {
public:
    explicit ConnectRtcTransportUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString roomId, QString transportId, QJsonObject dtlsParameters);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
