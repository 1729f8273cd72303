#pragma once

#include "core/session/session_scoped.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace vintorra {

// Per space, the time up to which the client has caught up (the watermark). In memory only: empty
// at each start, cleared at sign-out.
class SyncStateManager : public SessionScoped {
public:
    std::optional<QDateTime> getLastSyncedAt(const QString &spaceId) const {
        const auto it = m_lastSyncedAt.constFind(spaceId);
        if (it == m_lastSyncedAt.cend()) return std::nullopt;
        return *it;
    }
    bool hasSyncState(const QString &spaceId) const { return m_lastSyncedAt.contains(spaceId); }
    void setLastSyncedAt(const QString &spaceId, const QDateTime &time) { m_lastSyncedAt.insert(spaceId, time); }
    void clear() { m_lastSyncedAt.clear(); }
    QCoro::Task<> resetForSignOut() override {
        clear();
        co_return;
    }
    // Every space's watermark as it stands.
    QHash<QString, QDateTime> snapshot() const { return m_lastSyncedAt; }

private:
    QHash<QString, QDateTime> m_lastSyncedAt;
};

} // namespace vintorra
