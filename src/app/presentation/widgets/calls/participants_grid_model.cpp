/*
 * Exposes the participant tiles to QML as a flat list and answers where each one goes. A change of
 * the call or of the speaking levels rebuilds the whole tile list, and `refresh` then turns the
 * difference to the stored list into row removals, data changes and insertions. `tileRect` and
 * `contentHeight` depend only on the row count and the given area.
 */
#include "presentation/widgets/calls/participants_grid_model.h"

#include "domain/services/rtc_media_service.h"
#include "presentation/providers/calls/rtc_provider.h"

namespace vintorra {

ParticipantsGridModel::ParticipantsGridModel(QObject *parent) : QAbstractListModel(parent) {}

void ParticipantsGridModel::setProvider(RtcProvider *provider) {
    if (m_provider == provider) return;
    // The previous provider's signals must go first, or it would keep triggering refreshes of a
    // model that shows another call.
    for (const auto &c : m_connections) disconnect(c);
    m_connections.clear();
    m_provider = provider;
    if (provider) {
        m_connections.append(connect(provider, &RtcProvider::callChanged, this, &ParticipantsGridModel::refresh));
        m_connections.append(connect(provider, &RtcProvider::speakingLevelsChanged, this, &ParticipantsGridModel::refresh));
    }
    Q_EMIT providerChanged();
    refresh();
}

// Rows are matched by position, not by user. Going from 4 tiles to 3 removes the last row, then
// rewrites those of rows 0 to 2 that differ, even when it was the second person who left.
void ParticipantsGridModel::refresh() {
    const QList<ParticipantTileData> next = m_provider ? buildParticipantTiles(*m_provider) : QList<ParticipantTileData>{};
    const qsizetype oldCount = m_tiles.size();
    // Shrinking comes first so that every remaining row has a counterpart in `next` for the
    // comparison below.
    if (next.size() < oldCount) {
        beginRemoveRows({}, int(next.size()), int(oldCount) - 1);
        m_tiles.resize(next.size());
        endRemoveRows();
    }
    for (int row = 0; row < m_tiles.size(); ++row) {
        if (m_tiles[row] == next[row]) continue;
        m_tiles[row] = next[row];
        Q_EMIT dataChanged(index(row), index(row));
    }
    if (next.size() > m_tiles.size()) {
        beginInsertRows({}, int(m_tiles.size()), int(next.size()) - 1);
        // The rows already present equal their counterparts by now, so taking over the whole list
        // only adds the announced ones.
        m_tiles = next;
        endInsertRows();
    }
    // Sent last, when rows and count agree, so a handler asking for tile places gets the new
    // arrangement.
    if (oldCount != next.size()) Q_EMIT countChanged();
}

int ParticipantsGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tiles.size()); }

QVariant ParticipantsGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_tiles.size()) return {};
    const ParticipantTileData &tile = m_tiles[index.row()];
    switch (role) {
    case UserIdRole: return tile.userId;
    case DisplayNameRole: return tile.displayName;
    case AvatarUrlRole: return tile.avatarUrl.value_or(QString());
    case IsLocalRole: return tile.isLocal;
    case IsMicMutedRole: return tile.isMicMuted;
    case IsCameraOffRole: return tile.isCameraOff;
    case IsConnectingRole: return tile.isConnecting;
    case IsGuestRole: return tile.isGuest;
    case GlowOpacityRole: return participantgrid::glowOpacity(tile.audioLevel);
    case NetworkQualityRole:
        // -1 stands for a quality that is not known.
        return tile.networkQuality ? QVariant(static_cast<int>(*tile.networkQuality)) : QVariant(-1);
    case VideoStreamRole: return participantgrid::showsVideo(tile) ? QVariant::fromValue(tile.videoStream) : QVariant();
    case ShowsVideoRole: return participantgrid::showsVideo(tile);
    case RotationRole: return tile.rotation;
    case PreviewRendererRole:
        // Passed as a plain `QObject` pointer, null for every tile but the own one.
        return QVariant::fromValue<QObject *>(tile.isLocal && m_provider ? m_provider->media().localRenderer() : nullptr);
    default: return {};
    }
}

QHash<int, QByteArray> ParticipantsGridModel::roleNames() const {
    return {{UserIdRole, "userId"},         {DisplayNameRole, "displayName"},   {AvatarUrlRole, "avatarUrl"},
            {IsLocalRole, "isLocal"},       {IsMicMutedRole, "isMicMuted"},     {IsCameraOffRole, "isCameraOff"},
            {IsConnectingRole, "isConnecting"}, {IsGuestRole, "isGuest"},       {GlowOpacityRole, "glowOpacity"},
            {NetworkQualityRole, "networkQuality"}, {VideoStreamRole, "videoStream"}, {ShowsVideoRole, "showsVideo"},
            {RotationRole, "pictureRotation"},         {PreviewRendererRole, "previewRenderer"}};
}

QRectF ParticipantsGridModel::tileRect(int index, double width, double height) const {
    const participantgrid::Layout layout = participantgrid::layout(count(), width, height);
    // An index outside the arrangement gives an empty rectangle.
    return index >= 0 && index < layout.tiles.size() ? layout.tiles[index] : QRectF();
}

double ParticipantsGridModel::contentHeight(double width, double height) const {
    return participantgrid::layout(count(), width, height).contentHeight;
}

} // namespace vintorra
