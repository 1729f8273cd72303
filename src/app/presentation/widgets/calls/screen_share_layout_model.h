#pragma once

#include "presentation/utils/variant_rows_model.h"
#include "presentation/widgets/calls/participant_tiles.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

// The running screen shares of the current call, for the layout that replaces the participant
// grid while there is one: the shares as chips (rows {shareKey, chipLabel, selected}), and the one
// shown large. The choice survives changes of the list; when the chosen share ends, the first is
// shown.
class ScreenShareLayoutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *shares READ shares CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY changed)
    // The selected share: its stream (none until a remote share is received), whether it is the
    // user's own, and its caption.
    Q_PROPERTY(QVariant stream READ stream NOTIFY changed)
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString shareKey READ shareKey NOTIFY changed)

public:
    explicit ScreenShareLayoutModel(QObject *parent = nullptr);

    RtcProvider *provider() const { return m_provider; }
    void setProvider(RtcProvider *provider);
    int count() const { return int(m_shares.size()); }
    QAbstractItemModel *shares() { return &m_rows; }
    int selectedIndex() const;
    void setSelectedIndex(int index);
    QVariant stream() const;
    bool isLocal() const;
    QString caption() const;
    QString shareKey() const;

    // "Вы демонстрируете экран" for the own share, "<name> демонстрирует экран" for another's.
    static QString captionOf(const ScreenShareTileData &share);
    void refresh();

Q_SIGNALS:
    void providerChanged();
    void changed();

private:
    QPointer<RtcProvider> m_provider;
    QList<QMetaObject::Connection> m_connections;
    QList<ScreenShareTileData> m_shares;
    int m_selectedIndex = 0;
    VariantRowsModel m_rows;
};

} // namespace vintorra
