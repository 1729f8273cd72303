#include "domain/use_cases/rtc/list_voice_participants_use_case.h"

#include "domain/entities/rtc_participant.h"
#include "domain/use_cases/rtc/rtc_use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<RtcParticipant>>> ListVoiceParticipantsUseCase::execute(QString roomId) {
    try {
        QList<RtcParticipant> out;
        // Held in a local: GCC 12 loses a range-for's temporary that comes from a co_await.
        const QJsonArray listed = co_await m_repository.listParticipants(roomId);
        for (const QJsonValue &item : listed) out.append(RtcParticipant::fromJson(item.toObject()));
        co_return Result<QList<RtcParticipant>>::success(std::move(out));
    } catch (...) {
        co_return rtcFailure<QList<RtcParticipant>>(std::current_exception());
    }
}

} // namespace vintorra
