#pragma once

#include "presentation/widgets/calls/participant_tiles.h"

#include <QAbstractListModel>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

// The participant tiles of the current call as rows, rebuilt from the call state holder on every
// change and updated row by row, so a tile that stays at its position keeps its delegate.
class ParticipantsGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        AvatarUrlRole,
        IsLocalRole,
        IsMicMutedRole,
        IsCameraOffRole,
        IsConnectingRole,
        IsGuestRole,
        GlowOpacityRole,
        NetworkQualityRole,
        // The stream to draw, only while the tile shows video (else none, and the avatar shows).
        VideoStreamRole,
        ShowsVideoRole,
        RotationRole,
        // The own tile draws through the camera preview's renderer when the call's media has one.
        PreviewRendererRole,
    };

    explicit ParticipantsGridModel(QObject *parent = nullptr);

    RtcProvider *provider() const { return m_provider; }
    void setProvider(RtcProvider *provider);
    int count() const { return int(m_tiles.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The tile's place in an area of that size; `contentHeight` for the scrolling arrangement.
    Q_INVOKABLE QRectF tileRect(int index, double width, double height) const;
    Q_INVOKABLE double contentHeight(double width, double height) const;

    void refresh();

Q_SIGNALS:
    void providerChanged();
    void countChanged();

private:
    QPointer<RtcProvider> m_provider;
    QList<QMetaObject::Connection> m_connections;
    QList<ParticipantTileData> m_tiles;
};

} // namespace vintorra
