#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/moderation_result.h"
#include "domain/repositories/rtc_repository.h"

namespace vintorra {

// Mutes a participant's microphone, camera or screen share, or removes them from the room. The
// service checks the moderator's right itself; its refusal comes back as a PermissionException.
class ApplyModerationUseCase {
public:
    explicit ApplyModerationUseCase(RtcRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<ModerationResult>> execute(QString roomId, QString targetUserId, ModerationAction action);

private:
    RtcRepository &m_repository;
};

} // namespace vintorra
