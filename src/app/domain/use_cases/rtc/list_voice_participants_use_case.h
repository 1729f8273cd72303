#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// The participants of a room, in reply order.
class ListVoiceParticipantsUseCase {
public:
    explicit ListVoiceParticipantsUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<RtcParticipant>>> execute(QString roomId);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
