#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Asks the service for a consumer of a remote producer on the receive transport.
class ConsumeRtcMediaUseCase {
public:
    explicit ConsumeRtcMediaUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString roomId, QString transportId, QString producerId, QJsonObject rtpCapabilities);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
