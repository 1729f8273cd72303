/*
 * Watches two counters in inbound frames to tell whether some were missed. onMessage raises the
 * per-user number through takeUserSeq, which starts persist as the single background writer, and
 * compares the per-connection number with the last one seen. m_writing keeps a second writer from
 * starting, and m_generation tells a suspended writer that reset ran meanwhile. Coroutines that
 * touch members after a wait hold a QPointer, since the tracker can be destroyed while they are
 * suspended.
 */
#include "data/datasources/websocket/seq_tracker.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "domain/repositories/storage_repository.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace vintorra {

namespace {

const QString kStorageKey = QStringLiteral("last_user_seq");

std::optional<qint64> integerAt(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue v = object.value(key);
    if (!json::isInteger(v)) return std::nullopt;
    return v.toInteger();
}

} // namespace

SeqTracker::SeqTracker(StorageRepository &storage, QObject *parent) : QObject(parent), m_storage(storage) {}

QCoro::Task<> SeqTracker::init() {
    if (m_initialized) co_return;
    QPointer<SeqTracker> self(this);
    const std::optional<QString> stored = co_await m_storage.read(kStorageKey);
    // Checked again after the wait: the tracker may be gone, or an overlapping init may have
    // finished first.
    if (!self || m_initialized) co_return;
    bool ok = false;
    const qint64 value = stored ? stored->toLongLong(&ok) : 0;
    const qint64 loaded = ok ? value : 0;
    // Frames seen while the read was under way must not be forgotten.
    if (loaded > m_lastUserSeq) m_lastUserSeq = loaded;
    // With 40 loaded and 45 taken from a frame meanwhile, the two numbers differ and the check
    // below starts a write, unless a running writer will compare them itself.
    m_storedUserSeq = loaded;
    m_initialized = true;
    qDebug().noquote() << QStringLiteral("SeqTracker: initialized with last_user_seq=%1").arg(m_lastUserSeq);
    if (m_lastUserSeq != m_storedUserSeq && !m_writing) spawn(persist(), "SeqTracker persist");
}

bool SeqTracker::onMessage(const QJsonObject &frame) {
    if (const auto userSeq = integerAt(frame, QLatin1StringView("user_seq"))) takeUserSeq(*userSeq);

    const QString type = frame.value(QLatin1StringView("type")).toString();
    if (type == QLatin1String("sync.status")) {
        const QJsonObject payload = frame.value(QLatin1StringView("payload")).toObject();
        if (const auto userSeq = integerAt(payload, QLatin1StringView("user_seq"))) takeUserSeq(*userSeq);
        return payload.value(QLatin1StringView("needed")).toBool(false);
    }

    if (type == QLatin1String("heartbeat")) {
        const QJsonObject payload = frame.value(QLatin1StringView("payload")).toObject();
        // Local 40 and heartbeat 43 is a gap. Taking 43 before returning keeps the next heartbeat
        // with 43 from reporting it again.
        if (const auto userSeq = integerAt(payload, QLatin1StringView("user_seq")); userSeq && *userSeq > m_lastUserSeq) {
            qDebug().noquote() << QStringLiteral("SeqTracker: heartbeat user_seq gap (heartbeat=%1, local=%2)")
                                      .arg(*userSeq)
                                      .arg(m_lastUserSeq);
            takeUserSeq(*userSeq);
            return true;
        }
        // Any difference counts here, even a lower number, but only once an ordinary frame has set
        // the baseline.
        if (const auto seq = integerAt(payload, QLatin1StringView("seq"));
            seq && m_connectionSeqKnown && *seq != m_connectionSeq) {
            qDebug().noquote()
                << QStringLiteral("SeqTracker: heartbeat seq gap (heartbeat=%1, local=%2)").arg(*seq).arg(m_connectionSeq);
            m_connectionSeq = *seq;
            return true;
        }
        return false;
    }

    const auto seq = integerAt(frame, QLatin1StringView("seq"));
    if (!seq) return false;
    // A number at or below the last one is a frame seen already (or overtaken by a newer one): it
    // says nothing about frames missed, and taking it would make the next in-order frame look like
    // a jump.
    if (m_connectionSeqKnown && *seq <= m_connectionSeq) {
        qDebug().noquote() << QStringLiteral("SeqTracker: older seq ignored (last=%1, got=%2)").arg(m_connectionSeq).arg(*seq);
        return false;
    }
    // After 7, an 8 is in order, while a 10 is a gap and becomes the new last number, so 11 is in
    // order again. The first number after a reconnect has nothing to be compared with and only
    // sets the baseline.
    if (m_connectionSeqKnown && *seq != m_connectionSeq + 1) {
        qDebug().noquote()
            << QStringLiteral("SeqTracker: seq gap detected (expected=%1, got=%2)").arg(m_connectionSeq + 1).arg(*seq);
        m_connectionSeq = *seq;
        return true;
    }
    m_connectionSeq = *seq;
    m_connectionSeqKnown = true;
    return false;
}

void SeqTracker::onReconnect() {
    m_connectionSeq = 0;
    m_connectionSeqKnown = false;
    qDebug().noquote() << QStringLiteral("SeqTracker: reconnect — seq reset, user_seq=%1").arg(m_lastUserSeq);
}

QCoro::Task<> SeqTracker::reset() {
    // Raised before the wait below, so a write that finishes later leaves m_storedUserSeq at 0.
    // m_initialized stays set, so a later init does not read storage again.
    ++m_generation;
    m_lastUserSeq = 0;
    m_storedUserSeq = 0;
    m_connectionSeq = 0;
    m_connectionSeqKnown = false;
    // The store runs operations of one key in order, so a write still in flight lands before this.
    co_await m_storage.remove(kStorageKey);
    qDebug().noquote() << "SeqTracker: full reset (logout)";
}

void SeqTracker::takeUserSeq(qint64 value) {
    if (value <= m_lastUserSeq) return;
    m_lastUserSeq = value;
    if (!m_writing) spawn(persist(), "SeqTracker persist");
}

QCoro::Task<> SeqTracker::persist() {
    QPointer<SeqTracker> self(this);
    // Set before the first wait, so numbers arriving during a write only move m_lastUserSeq. If 10
    // is being written while 11 to 15 arrive, the loop writes 15 next and stops.
    m_writing = true;
    while (m_lastUserSeq != m_storedUserSeq) {
        const quint64 generation = m_generation;
        const qint64 value = m_lastUserSeq;
        try {
            co_await m_storage.write(kStorageKey, QString::number(value));
        } catch (const std::exception &e) {
            if (!self) co_return;
            qWarning().noquote() << QStringLiteral("SeqTracker: storing last_user_seq failed: %1").arg(errorText(e));
            // m_storedUserSeq keeps its old value, so the next rise of the number starts a new
            // attempt.
            break;
        }
        if (!self) co_return;
        // After a reset the stored state is "deleted"; this write landed before the delete.
        if (m_generation == generation) m_storedUserSeq = value;
    }
    m_writing = false;
    Q_EMIT persisted();
}

QCoro::Task<> SeqTracker::flush() {
    QPointer<SeqTracker> self(this);
    while (self && m_writing) co_await qCoro(this, &SeqTracker::persisted);
}

} // namespace vintorra
