#include "domain/use_cases/rtc/list_voice_participants_use_case.h"

#include "domain/entities/rtc_participant.h"
#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<RtcParticipant>>> ListVoiceParticipantsUseCase::execute(QString roomId) {
    RtcRepository &repo = m_repository;
    co_return co_await guardRtcResult<QList<RtcParticipant>>(
        [&repo, roomId]() -> QCoro::Task<QList<RtcParticipant>> {
            QList<RtcParticipant> out;
            // Held in a local: GCC 12 loses a range-for's temporary that comes from a co_await.
            const QJsonArray listed = co_await repo.listParticipants(roomId);
            for (const QJsonValue &item : listed) out.append(RtcParticipant::fromJson(item.toObject()));
            co_return out;
        });
}

} // namespace vintorra
