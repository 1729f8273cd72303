/*
 * Loads the signed-in user's device sessions and ends them one at a time or all but the current
 * one. SessionsProvider keeps the fetched list and splits it by isCurrent: the current session
 * becomes a property map, the others go into SessionListModel. Its coroutines change state, then
 * call notify(), which updates the model and signals the views. A successful revoke fetches the
 * list again instead of editing it locally. The void methods at the end start these coroutines for
 * views.
 */
#include "presentation/providers/sessions_provider.h"

#include "core/utils/task.h"
#include "domain/use_cases/users/list_sessions_use_case.h"
#include "domain/use_cases/users/revoke_all_sessions_use_case.h"
#include "domain/use_cases/users/revoke_session_use_case.h"
#include "presentation/utils/session_texts.h"

#include <QPointer>

namespace vintorra {

QVariant SessionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Session &s = m_rows[index.row()];
    switch (role) {
    case SessionIdRole: return s.sessionId;
    case DeviceNameRole: return s.deviceName;
    case DeviceIconRole: return SessionTexts::deviceIcon(s.deviceType);
    case SubtitleRole: return SessionTexts::subtitle(s);
    case LastUsedRole: return SessionTexts::lastUsed(s.lastUsedAt, m_clock.now());
    default: return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
    return {{SessionIdRole, "sessionId"}, {DeviceNameRole, "deviceName"}, {DeviceIconRole, "deviceIcon"},
            {SubtitleRole, "subtitle"}, {LastUsedRole, "lastUsed"}};
}

// Brings the rows to the order and content of `sessions` by single removes, moves and inserts, so
// a view keeps its delegates and scroll position, which a model reset would lose.
void SessionListModel::setSessions(const QList<Session> &sessions) {
    // Remove the rows that went, then insert the new ones, then refresh the rest in place.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!sessions.contains(m_rows[i])) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Rows before i already match `sessions`. With rows A, B, C and new list C, A, D, B is gone by
    // now; C moves from 1 to 0, A is refreshed in place and D is inserted at 2.
    for (int i = 0; i < sessions.size(); ++i) {
        const auto at = m_rows.indexOf(sessions[i]);
        if (at == i) {
            m_rows[i] = sessions[i];
            Q_EMIT dataChanged(index(i), index(i));
        } else if (at > i) {
            beginMoveRows({}, int(at), int(at), {}, i);
            m_rows.move(at, i);
            endMoveRows();
            m_rows[i] = sessions[i];
            Q_EMIT dataChanged(index(i), index(i));
        } else {
            // Reached when the session is not in the rows (at is -1) or repeats one already placed
            // before i.
            beginInsertRows({}, i, i);
            m_rows.insert(i, sessions[i]);
            endInsertRows();
        }
    }
}

SessionsProvider::SessionsProvider(ListSessionsUseCase &list, RevokeSessionUseCase &revoke,
                                   RevokeAllSessionsUseCase &revokeAll, const Clock &clock, QObject *parent)
    : QObject(parent), m_list(list), m_revoke(revoke), m_revokeAll(revokeAll), m_clock(clock), m_others(clock) {}

SessionsProvider::~SessionsProvider() = default;

// The model is filled before changed() goes out, so a handler that reads `others` finds rows that
// agree with the other properties.
void SessionsProvider::notify() {
    m_others.setSessions(otherSessions());
    Q_EMIT changed();
}

std::optional<Session> SessionsProvider::currentSession() const {
    for (const Session &s : m_sessions)
        if (s.isCurrent) return s;
    return std::nullopt;
}

QList<Session> SessionsProvider::otherSessions() const {
    QList<Session> out;
    for (const Session &s : m_sessions)
        if (!s.isCurrent) out.append(s);
    return out;
}

QVariantMap SessionsProvider::currentTile() const {
    const auto s = currentSession();
    if (!s) return {};
    return {{"sessionId", s->sessionId}, {"deviceName", s->deviceName},
            {"deviceIcon", SessionTexts::deviceIcon(s->deviceType)}, {"subtitle", SessionTexts::subtitle(*s)},
            {"lastUsed", SessionTexts::lastUsed(s->lastUsedAt, m_clock.now())}};
}

QCoro::Task<> SessionsProvider::loadSessions() {
    // A call made during a load returns at once without waiting for that load's result.
    if (m_loading) co_return;
    QPointer<SessionsProvider> self(this);
    m_loading = true;
    m_error.reset();
    notify();
    auto result = co_await m_list.execute();
    // The provider may be destroyed while the request is pending; after each co_await, no member
    // may be touched until this check passes.
    if (!self) co_return;
    // A failed load sets only the error, so the previously loaded sessions stay listed.
    if (result.isSuccess()) m_sessions = std::move(result).value();
    else m_error = result.errorMessage();
    m_loading = false;
    notify();
}

QCoro::Task<bool> SessionsProvider::revokeSession(QString sessionId) {
    if (m_revoking) co_return false;
    QPointer<SessionsProvider> self(this);
    m_revoking = true;
    m_error.reset();
    notify();
    const auto result = co_await m_revoke.execute(sessionId);
    if (!self) co_return false;
    // A reply that succeeds but carries false counts as not ended: no error is set, the list is
    // not reloaded and the caller gets false.
    const bool ended = result.isSuccess() && result.value();
    if (result.isFailure()) m_error = result.errorMessage();
    if (ended) {
        // m_revoking stays true during the reload, so another revoke is refused until it returns.
        // A reload failure shows up in m_error, yet the result is still true because the session
        // did end.
        co_await loadSessions();
        if (!self) co_return false;
    }
    m_revoking = false;
    notify();
    co_return ended;
}

QCoro::Task<bool> SessionsProvider::revokeAllExceptCurrent() {
    if (m_revoking) co_return false;
    QPointer<SessionsProvider> self(this);
    m_revoking = true;
    m_error.reset();
    notify();
    const auto result = co_await m_revokeAll.execute();
    if (!self) co_return false;
    if (result.isFailure()) m_error = result.errorMessage();
    else {
        co_await loadSessions();
        if (!self) co_return false;
    }
    m_revoking = false;
    notify();
    co_return result.isSuccess();
}

void SessionsProvider::reload() { spawn(loadSessions(), "load sessions"); }

void SessionsProvider::revoke(const QString &sessionId) {
    // The pointer and id are passed as parameters, which are copied into the coroutine frame.
    // Lambda captures would die with the temporary lambda while the coroutine is still suspended.
    // If another revoke is running, revokeFinished reports false.
    spawn(
        [](QPointer<SessionsProvider> self, QString id) -> QCoro::Task<> {
            const bool ok = co_await self->revokeSession(id);
            if (self) Q_EMIT self->revokeFinished(QStringLiteral("one"), ok);
        }(this, sessionId),
        "revoke session");
}

void SessionsProvider::revokeAll() {
    spawn(
        [](QPointer<SessionsProvider> self) -> QCoro::Task<> {
            const bool ok = co_await self->revokeAllExceptCurrent();
            if (self) Q_EMIT self->revokeFinished(QStringLiteral("all"), ok);
        }(this),
        "revoke all sessions");
}

} // namespace vintorra
