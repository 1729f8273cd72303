#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Joins (or opens) the room of a voice channel.
class JoinVoiceChannelUseCase {
public:
    explicit JoinVoiceChannelUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QJsonObject>> execute(QString conversationId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
