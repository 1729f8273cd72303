#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Announces a local producer; answers the producer id the service assigned.
class ProduceRtcMediaUseCase {
public:
    explicit ProduceRtcMediaUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QString>> execute(QString roomId, QString transportId, QString kind, QJsonObject rtpParameters, std::optional<QJsonObject> appData = std::nullopt);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
