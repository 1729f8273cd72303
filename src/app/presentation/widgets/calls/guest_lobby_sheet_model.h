#pragma once

#include "presentation/utils/variant_rows_model.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

class Clock;
class GuestLobbyProvider;

// The guest lobby sheet of a room: the waiting guests with their initials, waiting time and link
// label, each with admit and reject, and "Допустить всех" while more than one waits. The waiting
// times are worked out whenever the lobby changes, not by a timer.
class GuestLobbySheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(bool showAdmitAll READ showAdmitAll NOTIFY changed)
    Q_PROPERTY(bool isAnyAdmitting READ isAnyAdmitting NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *guests READ guestsModel CONSTANT)

public:
    explicit GuestLobbySheetModel(QObject *parent = nullptr);
    GuestLobbySheetModel(GuestLobbyProvider *lobby, Clock *clock, QObject *parent = nullptr);

    QString roomId() const { return m_roomId; }
    void setRoomId(const QString &roomId);
    QString title() const;
    bool isLoading() const;
    QString error() const;
    bool showEmpty() const;
    bool showAdmitAll() const;
    bool isAnyAdmitting() const;
    VariantRowsModel *guests() { return &m_rows; }
    QAbstractItemModel *guestsModel() { return &m_rows; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void admit(const QString &guestId);
    Q_INVOKABLE void reject(const QString &guestId);
    Q_INVOKABLE void admitAll();

Q_SIGNALS:
    void changed();

private:
    void rebuildRows();
    int waiting() const;

    QPointer<GuestLobbyProvider> m_lobby;
    Clock *m_clock = nullptr;
    QString m_roomId;
    VariantRowsModel m_rows;
};

} // namespace vintorra
