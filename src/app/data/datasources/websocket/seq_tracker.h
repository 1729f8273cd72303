#pragma once

#include "core/session/session_scoped.h"

#include <QJsonObject>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class StorageRepository;

// Follows the sequence numbers the service stamps on frames and reports a gap when one jumps ahead:
// the per-user number ("user_seq", kept in storage as "last_user_seq" and sent back when connecting)
// and the per-connection number ("seq", reset at every connect). A "seq" at or below the last one is
// a duplicate and is ignored.
//
// The per-user number is stored coalesced: at most one write is in flight, and when it ends the
// newest number is written once more if it moved meanwhile, so a burst of frames costs at most two
// store round trips, never one per frame.
class SeqTracker : public QObject, public SessionScoped {
    Q_OBJECT
public:
    explicit SeqTracker(StorageRepository &storage, QObject *parent = nullptr);

    // Once per process, before the first connection: reads "last_user_seq" (missing or not an
    // integer counts as 0).
    QCoro::Task<> init();
    // Inspects one decoded inbound object; true when it reveals a gap.
    bool onMessage(const QJsonObject &frame);
    // At every successful session connect.
    void onReconnect();
    // At sign-out: all numbers 0 and "last_user_seq" deleted (awaited).
    QCoro::Task<> reset();
    QCoro::Task<> resetForSignOut() override { return reset(); }

    qint64 lastUserSeq() const { return m_lastUserSeq; }
    bool isInitialized() const { return m_initialized; }
    // Completes once the newest per-user number has reached storage (or a write failed).
    QCoro::Task<> flush();

Q_SIGNALS:
    void persisted();

private:
    void takeUserSeq(qint64 value);
    QCoro::Task<> persist();

    StorageRepository &m_storage;
    qint64 m_lastUserSeq = 0;
    qint64 m_connectionSeq = 0;
    bool m_connectionSeqKnown = false;
    bool m_initialized = false;

    qint64 m_storedUserSeq = 0;
    bool m_writing = false;
    quint64 m_generation = 0;  // counts resets, so a write from before one is not taken as stored
};

} // namespace vintorra
