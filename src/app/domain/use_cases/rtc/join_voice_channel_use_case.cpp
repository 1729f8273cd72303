#include "domain/use_cases/rtc/join_voice_channel_use_case.h"

#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QJsonObject>> JoinVoiceChannelUseCase::execute(QString conversationId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<QJsonObject>(
        [&repo, conversationId]() -> QCoro::Task<QJsonObject> {
            co_return co_await repo.createRoom(conversationId);
        });
}

} // namespace vintorra
