#pragma once

#include "core/utils/clock.h"
#include "domain/entities/session.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vintorra {

class ListSessionsUseCase;
class RevokeAllSessionsUseCase;
class RevokeSessionUseCase;

// Other devices' sessions as the security screen lists them.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SessionIdRole = Qt::UserRole + 1, DeviceNameRole, DeviceIconRole, SubtitleRole, LastUsedRole };
    SessionListModel(const Clock &clock, QObject *parent = nullptr) : QAbstractListModel(parent), m_clock(clock) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The list is always reloaded whole from the service; rows that stay keep their place.
    void setSessions(const QList<Session> &sessions);

private:
    const Clock &m_clock;
    QList<Session> m_rows;
};

// The device sessions of the security screen: load, end one, end all others. One per open screen;
// after it is released, late replies change nothing visible.
class SessionsProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool revoking READ revoking NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QVariantMap current READ currentTile NOTIFY changed)
    Q_PROPERTY(int otherCount READ otherCount NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *others READ others CONSTANT)

public:
    SessionsProvider(ListSessionsUseCase &list, RevokeSessionUseCase &revoke, RevokeAllSessionsUseCase &revokeAll,
                     const Clock &clock, QObject *parent = nullptr);
    ~SessionsProvider() override;

    QCoro::Task<> loadSessions();
    QCoro::Task<bool> revokeSession(QString sessionId);
    QCoro::Task<bool> revokeAllExceptCurrent();

    // For views: ends with revokeFinished(kind, ok) ("one" or "all").
    Q_INVOKABLE void reload();
    Q_INVOKABLE void revoke(const QString &sessionId);
    Q_INVOKABLE void revokeAll();

    bool loading() const { return m_loading; }
    bool revoking() const { return m_revoking; }
    QString errorText() const { return m_error.value_or(QString()); }
    const QList<Session> &sessions() const { return m_sessions; }
    std::optional<Session> currentSession() const;
    QList<Session> otherSessions() const;
    bool hasCurrent() const { return currentSession().has_value(); }
    QVariantMap currentTile() const;
    int otherCount() const { return int(otherSessions().size()); }
    QAbstractListModel *others() { return &m_others; }

Q_SIGNALS:
    void changed();
    void revokeFinished(const QString &kind, bool ok);

private:
    void notify();

    ListSessionsUseCase &m_list;
    RevokeSessionUseCase &m_revoke;
    RevokeAllSessionsUseCase &m_revokeAll;
    const Clock &m_clock;
    SessionListModel m_others;
    QList<Session> m_sessions;
    bool m_loading = false;
    bool m_revoking = false;
    std::optional<QString> m_error;
};

} // namespace vintorra
