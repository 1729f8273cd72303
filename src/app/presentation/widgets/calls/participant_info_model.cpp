/*
 * Fills an info card for one call participant, chosen by user id. reload() takes a snapshot from
 * the provider's participants, tiles and producers, while the right to moderate and the room id
 * are read live. A new user id triggers the reload, and a single changed() follows once all fields
 * are set.
 */
#include "presentation/widgets/calls/participant_info_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "domain/entities/space_permissions.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/widgets/calls/participant_tiles.h"

#include <algorithm>

namespace vintorra {

QString timeInCallText(const QDateTime &joinedAt, const QDateTime &now) {
    // A join time ahead of the clock counts as 0 instead of giving a negative span. Minutes are
    // cut to whole ones: 59 seconds are "только что", 7200 give "2 ч" and 7500 give "2 ч 5 мин".
    const qint64 minutes = std::max<qint64>(0, joinedAt.secsTo(now)) / 60;
    QString span;
    if (minutes < 1) span = QStringLiteral("только что");
    else if (minutes < 60) span = QStringLiteral("%1 мин").arg(minutes);
    else if (minutes % 60 == 0) span = QStringLiteral("%1 ч").arg(minutes / 60);
    else span = QStringLiteral("%1 ч %2 мин").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("В звонке ") + span;
}

ParticipantInfoModel::ParticipantInfoModel(QObject *parent)
    : ParticipantInfoModel(ServiceLocator::instance().find<RtcProvider>(), ServiceLocator::instance().find<SpaceTagsProvider>(),
                           ServiceLocator::instance().find<Clock>(), parent) {}

ParticipantInfoModel::ParticipantInfoModel(RtcProvider *provider, SpaceTagsProvider *permissions, Clock *clock, QObject *parent)
    : QObject(parent), m_provider(provider), m_permissions(permissions), m_clock(clock) {
    // Only permission changes are forwarded. Signals of the call provider aren't connected here,
    // so the participant's fields keep their values until reload() runs again.
    if (permissions) connect(permissions, &SpaceTagsProvider::permissionsChanged, this, &ParticipantInfoModel::changed);
}

void ParticipantInfoModel::setUserId(const QString &userId) {
    // Setting the same id again doesn't refresh the card; that takes a call to reload().
    if (m_userId == userId) return;
    m_userId = userId;
    reload();
}

// Without the permissions provider the answer is no.
bool ParticipantInfoModel::canModerate() const { return m_permissions && m_permissions->permissions().canModerateVoice(); }

QString ParticipantInfoModel::roomId() const { return m_provider ? m_provider->state().roomId.value_or(QString()) : QString(); }

void ParticipantInfoModel::reload() {
    // Every field goes back to its default first, so a person who isn't found, or lacks a value,
    // never shows data of the one before. The camera counts as off until a tile says otherwise.
    m_found = false;
    m_displayName.clear();
    m_avatarUrl.clear();
    m_isGuest = false;
    m_timeInCall.clear();
    m_isMicMuted = false;
    m_isCameraOff = true;
    m_isScreenSharing = false;
    const RtcParticipant *participant = nullptr;
    if (m_provider)
        for (const RtcParticipant &x : m_provider->participants())
            if (x.userId == m_userId) {
                participant = &x;
                break;
            }
    if (participant) {
        m_found = true;
        m_displayName = participant->displayName();
        m_avatarUrl = participant->avatarUrl.value_or(QString());
        m_isGuest = participant->isGuest;
        // The join the client saw itself is the better time; the roster's otherwise.
        QDateTime joinedAt = m_provider->participantJoinTimes().value(m_userId);
        // An id missing from the join times yields an invalid QDateTime, which is what selects the
        // roster's time.
        if (!joinedAt.isValid()) joinedAt = participant->joinedAt;
        // With no valid time or no clock the text stays empty. It is worked out once per reload
        // and doesn't advance by itself.
        if (joinedAt.isValid() && m_clock) m_timeInCall = timeInCallText(joinedAt, m_clock->now());
        // The media states as the participant's tile shows them.
        for (const ParticipantTileData &tile : buildParticipantTiles(*m_provider))
            if (tile.userId == m_userId && !tile.isLocal) {
                // Tiles marked local are skipped, so for the user's own tile the defaults set
                // above remain.
                m_isMicMuted = tile.isMicMuted;
                m_isCameraOff = tile.isCameraOff;
            }
        // Screen sharing is read from the producers, not the tiles; a paused share doesn't count,
        // and one running share is enough.
        for (const RtcProducer &producer : m_provider->remoteProducers())
            if (producer.userId == m_userId && producer.isScreenShare() && !producer.paused) m_isScreenSharing = true;
    }
    // Sent also when nobody was found, so that the card drops the previous person's data.
    Q_EMIT changed();
}

} // namespace vintorra
