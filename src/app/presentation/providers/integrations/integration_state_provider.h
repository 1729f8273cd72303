#pragma once

#include "core/exceptions/result.h"
#include "core/session/session_scoped.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The list an integration holder keeps: never changed in place, each change builds the next list.
template <typename Entry>
class IntegrationEntries {
public:
    const QList<Entry> &all() const { return m_entries; }
    void assign(QList<Entry> entries) { m_entries = std::move(entries); }
    bool contains(const QString &id) const { return indexOf(id) >= 0; }
    qsizetype indexOf(const QString &id) const {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).id == id) return i;
        return -1;
    }
    // Appends unless an entry with that id is listed; true when it was added.
    bool appendIfNew(const Entry &entry) {
        if (contains(entry.id)) return false;
        QList<Entry> next = m_entries;
        next.append(entry);
        m_entries = std::move(next);
        return true;
    }
    // Every entry with that id becomes `entry`; true when one was listed.
    bool replaceById(const Entry &entry) {
        if (!contains(entry.id)) return false;
        QList<Entry> next = m_entries;
        for (Entry &listed : next)
            if (listed.id == entry.id) listed = entry;
        m_entries = std::move(next);
        return true;
    }
    void removeById(const QString &id) {
        QList<Entry> next;
        for (const Entry &listed : m_entries)
            if (listed.id != id) next.append(listed);
        m_entries = std::move(next);
    }
    QStringList names() const {
        QStringList out;
        for (const Entry &listed : m_entries) out.append(listed.name);
        return out;
    }
    template <typename Change>
    void changeById(const QString &id, Change change) {
        QList<Entry> next = m_entries;
        for (Entry &listed : next)
            if (listed.id == id) listed = change(listed);
        m_entries = std::move(next);
    }

private:
    QList<Entry> m_entries;
};

// What the bots, incoming and outgoing webhook holders share: one list of the space of the latest
// load, a loading flag, one error text, and two busy flags (changes, test sends). Each holder keeps
// its list and tells the base, through explicit hooks, where it differs from the others.
//
// - A load sets the space, clears the error and keeps the old list until its answer; an answer for
//   a space that is no longer current is dropped without a notification.
// - A change is refused at once (no request, no notification) while another of its kind runs; it
//   clears the error first unless its rules say otherwise, and on failure sets it. A use case that
//   throws still leaves the busy flag reset before the error goes on to the caller.
// - Late answers never bring back what is gone: an entry is added to the list only while the space
//   it belongs to is the current one and its id was not deleted, and answers that arrive after a
//   sign-out change nothing.
class IntegrationStateProvider : public QObject, public SessionScoped {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(bool isTesting READ isTesting NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString currentSpaceId READ currentSpaceIdText NOTIFY changed)
    // "loading", "error", "empty" or "list" (integrationlist::stateOf).
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    // The names of the listed entries, in list order.
    Q_PROPERTY(QStringList entryNames READ entryNames NOTIFY changed)

public:
    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    bool isTesting() const { return m_testing; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QString> &currentSpaceId() const { return m_currentSpaceId; }
    QString currentSpaceIdText() const { return m_currentSpaceId.value_or(QString()); }
    QString listState() const;
    virtual QStringList entryNames() const = 0;

    QCoro::Task<> resetForSignOut() override;

Q_SIGNALS:
    // Any of the list, the flags, the error or the space changed.
    void changed();

protected:
    explicit IntegrationStateProvider(QObject *parent = nullptr);

    enum class Busy { Submitting, Testing };
    struct ChangeRules {
        Busy busy = Busy::Submitting;
        // Enabling or disabling an incoming webhook leaves an earlier error in place until it fails.
        bool clearsError = true;
    };

    // The list hooks: empty it on a sign-out; whether it holds anything.
    virtual void clearEntries() = 0;
    virtual bool hasEntries() const = 0;

    // Whether an entry of `spaceId` with `id` may join the list now.
    bool admits(const QString &id, const QString &spaceId) const;
    void noteDeleted(const QString &id) { m_deleted.insert(id); }
    bool wasDeleted(const QString &id) const { return m_deleted.contains(id); }
    void notify() { Q_EMIT changed(); }
    // A failure of an operation without a busy flag (delivery logs, a refresh).
    void reportFailure(const QString &message) {
        m_error = message;
        notify();
    }

    // `run` and `apply` of runLoad and runChange are the caller's named locals, taken by reference:
    // a lambda written as a temporary inside the caller's co_await is destroyed twice by GCC 12 (its
    // captured strings then free what others still hold), and a temporary does not bind here.

    // Loads the list of `spaceId`: `run` awaits the use case, `apply` takes its value.
    template <typename T, typename Run, typename Apply>
    QCoro::Task<> runLoad(QString spaceId, Run &run, Apply &apply) {
        QPointer<IntegrationStateProvider> self(this);
        const quint64 session = m_session;
        m_currentSpaceId = spaceId;
        m_loading = true;
        m_error.reset();
        notify();
        const Result<T> result = co_await run();
        if (!self || session != m_session || m_currentSpaceId != spaceId) co_return;
        if (result.isSuccess()) apply(result.value());
        else m_error = result.errorMessage();
        m_loading = false;
        notify();
    }

    // One change: the value on success (after `apply` took it), none on failure or refusal.
    template <typename T, typename Run, typename Apply>
    QCoro::Task<std::optional<T>> runChange(ChangeRules rules, Run &run, Apply &apply) {
        if (busyFlag(rules.busy)) co_return std::nullopt;
        QPointer<IntegrationStateProvider> self(this);
        const quint64 session = m_session;
        busyFlag(rules.busy) = true;
        if (rules.clearsError) m_error.reset();
        notify();
        std::optional<Result<T>> outcome;
        std::exception_ptr thrown;
        try {
            outcome.emplace(co_await run());
        } catch (...) {
            thrown = std::current_exception();
        }
        std::optional<T> value;
        if (self && session == m_session) {
            if (outcome && outcome->isSuccess()) {
                value = outcome->value();
                apply(*value);
                notify();
            } else if (outcome) {
                m_error = outcome->errorMessage();
                notify();
            }
            busyFlag(rules.busy) = false;
            notify();
        }
        if (thrown) std::rethrow_exception(thrown);
        co_return value;
    }

    // The service's events, the same for every list: a created entry joins when it may (admits), an
    // updated one replaces a listed one only, a deletion removes and is remembered.
    // `followed` runs after a change of the list and before the listeners hear of it.
    template <typename Entry, typename Followed = void (*)()>
    void applyCreated(IntegrationEntries<Entry> &entries, const Entry &entry, Followed followed = [] {}) {
        if (!admits(entry.id, entry.spaceId) || !entries.appendIfNew(entry)) return;
        followed();
        notify();
    }
    template <typename Entry, typename Followed = void (*)()>
    void applyUpdated(IntegrationEntries<Entry> &entries, const Entry &entry, Followed followed = [] {}) {
        if (!entries.replaceById(entry)) return;
        followed();
        notify();
    }
    template <typename Entry, typename Followed = void (*)()>
    void applyDeleted(IntegrationEntries<Entry> &entries, const QString &id, Followed followed = [] {}) {
        noteDeleted(id);
        entries.removeById(id);
        followed();
        notify();
    }

    // A use case without a value, as a change that answers true.
    template <typename Run>
    static auto asConfirmation(Run run) {
        return [run]() -> QCoro::Task<Result<bool>> {
            const Result<void> done = co_await run();
            co_return done.isSuccess() ? Result<bool>::success(true) : Result<bool>::failure(done.errorPtr());
        };
    }

private:
    bool &busyFlag(Busy busy) { return busy == Busy::Testing ? m_testing : m_submitting; }

    bool m_loading = false;
    bool m_submitting = false;
    bool m_testing = false;
    std::optional<QString> m_error;
    std::optional<QString> m_currentSpaceId;
    QSet<QString> m_deleted;
    quint64 m_session = 0;
};

} // namespace vintorra
