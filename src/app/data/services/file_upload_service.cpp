/*
 * Runs each upload as a coroutine that reports through its stream and the event bus. startUpload
 * registers a task and executeUpload carries it: it first settles an earlier pending confirmation,
 * then runs the use case, whose callbacks record the file id, wait for the transfer slot and pass
 * on progress. Failures that may still turn out well go to the pending list, which is mirrored in
 * storage and worked through on every connection event. Since the queue can be destroyed during
 * any await, coroutines hold a QPointer to it and test that before touching members again.
 */
#include "data/services/file_upload_service.h"

#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "core/utils/completer.h"
#include "core/utils/json_reader.h"
#include "core/utils/task.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/repositories/auth_repository.h"
#include "domain/repositories/file_repository.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/files/upload_chat_file_use_case.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace vintorra {

namespace {

const QString kTag = QStringLiteral("[FileUploadService] ");

// What one run of a task learned on its way.
struct RunState {
    // Stays empty until the reservation is reported; without a file id there is nothing to confirm
    // later and no bus event to send.
    std::optional<QString> fileId;
    std::optional<QString> kind;
};

// The queue went while an upload waited to send its bytes: nothing more is sent for it.
[[noreturn]] void throwQueueGone() { throw std::runtime_error("the upload queue is gone"); }

// The co_return makes this a coroutine, so the error is kept in the task and surfaces where it is
// awaited, not at the call that creates it.
QCoro::Task<> queueGone() {
    throwQueueGone();
    co_return;
}

} // namespace

// Both a cancel and the end of the task call this, so a second call does nothing. deleteLater
// keeps the object alive until control is back in the event loop, so slots reached by `closed` can
// still use it.
void UploadProgressStream::close() {
    if (m_closed) return;
    m_closed = true;
    Q_EMIT closed();
    deleteLater();
}

FileUploadService::FileUploadService(UploadChatFileUseCase &useCase, FileRepository &repository, EventBus &bus,
                                     StorageRepository &storage, AuthRepository &auth, Clock &clock,
                                     const ApiLogger &logger, QObject *parent)
    : QObject(parent), m_useCase(useCase), m_repository(repository), m_bus(bus), m_storage(storage), m_auth(auth),
      m_clock(clock), m_logger(logger) {
    m_connectedSub = bus.on<WebSocketConnectedEvent>(
        this, [this](const WebSocketConnectedEvent &) { spawn(retryPendingConfirmations(), "re-confirm uploads"); });
    // Uploads still waiting for their turn when the queue goes would wait for ever. They are told
    // from `destroyed`, when every QPointer to the queue already reads null, so each ends there
    // without touching the queue and without sending its bytes.
    connect(this, &QObject::destroyed, [waiters = m_slotWaiters] {
        // The shared deque is emptied before the first turn is completed, so the loop walks a list
        // of its own.
        for (Completer<bool> turn : std::exchange(*waiters, {})) turn.complete(false);
    });
}

FileUploadService::~FileUploadService() = default;

// Cuts at the first ": " only: "ApiException: upload: refused" becomes "upload: refused". Text
// without that separator comes back unchanged and untrimmed.
QString FileUploadService::formatError(const QString &text) {
    const qsizetype at = text.indexOf(QLatin1String(": "));
    return at < 0 ? text : text.mid(at + 2).trimmed();
}

// The hash has no order of its own, so the list of ids decides the order of the result.
QList<FileUploadService::PendingConfirmation> FileUploadService::pendingConfirmations() const {
    QList<PendingConfirmation> out;
    for (const QString &id : m_pendingOrder) out.append(m_pending.value(id));
    return out;
}

QCoro::Task<> FileUploadService::init() {
    if (m_initialized) co_return;
    // Set before the first await, so a second call returns at once, even while the first is still
    // reading.
    m_initialized = true;
    QPointer<FileUploadService> self(this);
    const QString key = QString::fromLatin1(kStorageKey);
    const std::optional<QString> stored = co_await m_storage.read(key);
    if (!self || !stored || stored->isEmpty()) co_return;
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &parseError);
        if (!document.isArray()) throw std::runtime_error("not a JSON array");
        // A malformed element ends the load through the catch below. The entries read before it
        // stay in memory.
        for (const QJsonValue &value : document.array()) {
            if (!value.isObject()) throw std::runtime_error("an element is not an object");
            const QJsonObject o = value.toObject();
            PendingConfirmation p;
            p.fileId = json::requireString(o, QLatin1StringView("fileId"));
            p.attachmentId = json::requireString(o, QLatin1StringView("attachmentId"));
            p.fileName = json::requireString(o, QLatin1StringView("fileName"));
            p.mimeType = json::requireString(o, QLatin1StringView("mimeType"));
            p.fileSize = json::requireInt(o, QLatin1StringView("fileSize"));
            p.sessionId = json::optString(o, QLatin1StringView("sessionId"));
            const auto savedAt = json::optInt(o, QLatin1StringView("savedAt"));
            // An entry without a save time is dated now, so its full allowed age starts with this
            // load.
            p.savedAt = savedAt ? QDateTime::fromMSecsSinceEpoch(*savedAt, Qt::UTC) : m_clock.now();
            // The id is appended only when new, so a repeated file id keeps its first place in the
            // order while its later data wins. The order list and the hash must always hold the
            // same ids.
            if (!m_pending.contains(p.fileId)) m_pendingOrder.append(p.fileId);
            m_pending.insert(p.fileId, p);
        }
        m_logger.info(kTag + QStringLiteral("Loaded %1 pending confirmations from storage").arg(m_pending.size()));
    } catch (const std::exception &e) {
        m_logger.error(kTag + QStringLiteral("Failed to load pending confirmations: ") + errorText(e));
    }
}

UploadProgressStream *FileUploadService::startUpload(Upload upload) {
    // A task whose stream has already been deleted does not count here; a new task then takes its
    // place in the hash.
    if (const auto running = m_tasks.value(upload.attachmentId); running && running->stream) return running->stream;
    auto task = std::make_shared<Task>();
    task->stream = new UploadProgressStream(this);
    task->upload = std::move(upload);
    m_tasks.insert(task->upload.attachmentId, task);
    // A later turn, so whoever connects to the stream right away hears its first event.
    QTimer::singleShot(0, this, [this, task] { spawn(executeUpload(task), "chat upload"); });
    return task->stream;
}

void FileUploadService::signal(const std::shared_ptr<Task> &task, const FileUploadProgress &event) {
    // Every progress event passes here, so callers need not check for a cancelled task or a closed
    // or deleted stream before signalling.
    if (task->cancelled || !task->stream || task->stream->isClosed()) return;
    Q_EMIT task->stream->progressed(event);
}

QCoro::Task<bool> FileUploadService::acquireSlot() {
    // A free slot is taken without waiting. Otherwise the caller joins the end of the deque, and
    // m_slotHeld stays true for as long as turns are handed on.
    if (!m_slotHeld) {
        m_slotHeld = true;
        co_return true;
    }
    Completer<bool> turn;
    m_slotWaiters->push_back(turn);
    co_return co_await turn.wait();
}

QCoro::Task<> FileUploadService::enterSlot(std::shared_ptr<bool> held, QString fileName) {
    QPointer<FileUploadService> self(this);
    const bool granted = co_await acquireSlot();
    // Throwing inside the use case's beforeUpload step is what keeps the bytes from being sent.
    // The flag below is set only after a granted turn, so executeUpload can tell whether it has a
    // slot to give back.
    if (!self || !granted) throwQueueGone();
    *held = true;
    m_logger.info(kTag + QStringLiteral("S3 slot acquired: ") + fileName);
}

void FileUploadService::releaseSlot() {
    // The slot becomes free only when nobody waits. While it is being handed on it still counts as
    // held: if A releases with B waiting and C asks before the timer fires, C queues behind B and
    // cannot overtake it.
    if (m_slotWaiters->empty()) {
        m_slotHeld = false;
        return;
    }
    // The slot passes straight to the oldest waiter, which resumes in a later turn; until then it
    // stays listed, so the queue's end still reaches it.
    QTimer::singleShot(0, this, [waiters = m_slotWaiters] {
        if (waiters->empty()) return;
        Completer<bool> next = waiters->front();
        // Taken off the list before it is told, so the resumed upload never finds itself among the
        // waiters.
        waiters->pop_front();
        next.complete(true);
    });
}

// Settles an earlier open upload, runs the use case, reports the outcome, then frees the slot and
// closes the stream. A return that skips this clean-up happens only when the queue is gone, or in
// the first part, which does its own closing and never takes the slot.
QCoro::Task<> FileUploadService::executeUpload(std::shared_ptr<Task> task) {
    // The queue may go (the program ends) while a step is awaited: each step looks first.
    QPointer<FileUploadService> self(this);
    const Upload upload = task->upload;
    m_logger.info(kTag + QStringLiteral("Started: %1, att=%2, conv=%3")
                             .arg(upload.fileName, upload.attachmentId, upload.conversationId));
    auto run = std::make_shared<RunState>();
    // An earlier upload of this attachment whose outcome is still open is confirmed first: when its
    // bytes arrived, the retry is that file and nothing is uploaded twice.
    if (const std::optional<PendingConfirmation> earlier = pendingOf(upload.attachmentId)) {
        // The pending entry does not store the kind, so it is worked out again from the MIME type.
        const QString kind = UploadChatFileUseCase::attachmentTypeFromMime(earlier->mimeType);
        signal(task, FileUploadProgress{earlier->fileId, kind, 0.0, false, false, std::nullopt});
        std::optional<QString> failure;
        // Only an ApiException that is not retryable makes the failure final. Any other error
        // leaves the outcome open and the entry in place.
        bool final = false;
        try {
            co_await m_repository.confirmUpload(earlier->fileId, earlier->fileName, earlier->fileSize, earlier->mimeType);
        } catch (const ApiException &e) {
            failure = e.toString();
            final = !e.isRetryable();
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        if (!self) co_return;
        // Three outcomes: confirmed ends the task with success; still open ends it with a failure
        // but keeps the entry for another try; refused skips this block and goes on to a fresh
        // upload.
        if (!failure || !final) {
            if (!failure) {
                dropPending(earlier->fileId);
                co_await persist();
                if (!self) co_return;
                m_logger.info(kTag + QStringLiteral("Completed: fileId=") + earlier->fileId);
                signal(task, FileUploadProgress{earlier->fileId, kind, 1.0, true, false, std::nullopt});
                // The attachment may have been cancelled during the awaits above. signal checks
                // that itself, the bus does not.
                if (!task->cancelled) m_bus.emit(FileUploadConfirmedEvent(earlier->fileId));
            } else {
                signal(task, FileUploadProgress{earlier->fileId, kind, 0.0, false, true, formatError(*failure)});
            }
            if (task->stream) task->stream->close();
            // After a cancel the same attachment id may already belong to a newer task, which must
            // stay registered, so only this very task is removed.
            if (m_tasks.value(upload.attachmentId) == task) m_tasks.remove(upload.attachmentId);
            co_return;
        }
        // Refused: that upload is gone for good; this one starts afresh.
        dropPending(earlier->fileId);
        co_await persist();
        if (!self) co_return;
    }
    UploadChatFileUseCase::Callbacks callbacks;
    // The callbacks can be called after the queue is gone, so they hold the QPointer and not
    // `this`. The file id and kind are shared through `run`, because the progress callback and the
    // code after the use case need them too.
    callbacks.onReserved = [self, task, run](const QString &fileId, const QString &kind) {
        run->fileId = fileId;
        run->kind = kind;
        if (!self) return;
        self->m_logger.info(kTag + QStringLiteral("Phase 1 done: fileId=%1, type=%2").arg(fileId, kind));
        self->signal(task, FileUploadProgress{fileId, kind, 0.0, false, false, std::nullopt});
    };
    // Shared with enterSlot, which sets it. It stays false when the upload fails before its turn,
    // for example during the reservation.
    auto slotHeld = std::make_shared<bool>(false);
    callbacks.beforeUpload = [self, slotHeld, name = upload.fileName] {
        return self ? self->enterSlot(slotHeld, name) : queueGone();
    };
    callbacks.onProgress = [self, task, run](double fraction) {
        if (self) self->signal(task, FileUploadProgress{run->fileId, run->kind, fraction, false, false, std::nullopt});
    };

    std::optional<QString> failureText;
    bool keepable = false;
    bool succeeded = false;
    try {
        // Named, not a temporary inside the co_await (GCC 12 would destroy such a temporary twice).
        UploadChatFileUseCase::Request request{upload.conversationId, upload.spaceId, upload.source, upload.fileName,
                                               upload.maxFileSize, upload.mimeType};
        const Result<QString> result = co_await m_useCase.execute(std::move(request), callbacks);
        if (!self) co_return;
        // Success without a reported file id is treated as a failure with the text "Unknown
        // error", and it is not kept for confirmation.
        if (result.isSuccess() && run->fileId) {
            succeeded = true;
        } else {
            failureText = result.isFailure() ? result.error().toString() : QStringLiteral("Unknown error");
            // Worth confirming later only while the outcome is open (the bytes may have arrived, or
            // did and the confirmation got lost); a refusal from the service is final.
            keepable = result.isFailure() && result.error().isRetryable();
            if (!task->cancelled)
                m_logger.error(kTag + QStringLiteral("FAILED: fileId=%1, error=%2").arg(run->fileId.value_or(QString()), *failureText));
        }
    } catch (const std::exception &e) {
        // keepable is still false on this path, so a thrown error is reported but leaves no
        // pending confirmation.
        if (!self) co_return;
        failureText = errorText(e);
        m_logger.error(kTag + QStringLiteral("UNHANDLED: ") + *failureText);
    }

    // A cancelled task reports and stores nothing, whatever its result, but still runs on to the
    // slot release below. Returning here would leave the slot held and the waiting uploads stuck.
    if (task->cancelled) {
        m_logger.info(kTag + QStringLiteral("Skip post-upload signal — cancelled: att=") + upload.attachmentId);
    } else if (succeeded) {
        m_logger.info(kTag + QStringLiteral("Completed: fileId=") + *run->fileId);
        signal(task, FileUploadProgress{run->fileId, run->kind, 1.0, true, false, std::nullopt});
        m_bus.emit(FileUploadConfirmedEvent(*run->fileId));
    } else {
        // A file id exists only once the reservation went through; a failure before that leaves
        // nothing to confirm.
        if (run->fileId && keepable) {
            PendingConfirmation pending{upload.attachmentId, *run->fileId, upload.fileName, upload.source.size(),
                                        upload.mimeType, std::nullopt, m_clock.now()};
            // Stored before the failure is signalled, so a listener that retries at once finds the
            // entry through pendingOf and confirms it first. The session id is still empty here
            // and is filled in by savePending.
            co_await savePending(std::move(pending));
            if (!self) co_return;
        }
        const QString shortText = formatError(failureText.value_or(QStringLiteral("Unknown error")));
        signal(task, FileUploadProgress{run->fileId, run->kind, 0.0, false, true, shortText});
        // Checked again because a cancel may have come while the entry was being saved.
        if (run->fileId && !task->cancelled) m_bus.emit(FileUploadFailedEvent(*run->fileId, shortText));
    }

    // Released only by a task that holds it; otherwise an upload that failed earlier would hand on
    // a turn still in use by another. It comes after the outcome is stored and reported, so the
    // next upload starts sending only then.
    if (*slotHeld) {
        releaseSlot();
        m_logger.info(kTag + QStringLiteral("S3 slot released: ") + upload.fileName);
    }
    if (task->stream) task->stream->close();
    if (m_tasks.value(upload.attachmentId) == task) m_tasks.remove(upload.attachmentId);
}

std::optional<FileUploadService::PendingConfirmation> FileUploadService::pendingOf(const QString &attachmentId) const {
    // Walks the ids in order, so the oldest entry wins if an attachment has several.
    for (const QString &id : m_pendingOrder)
        if (m_pending.value(id).attachmentId == attachmentId) return m_pending.value(id);
    return std::nullopt;
}

// Changes memory only; callers follow it with persist() to bring storage in line. An unknown id
// does no harm.
void FileUploadService::dropPending(const QString &fileId) {
    m_pending.remove(fileId);
    m_pendingOrder.removeAll(fileId);
}

QCoro::Task<> FileUploadService::savePending(PendingConfirmation pending) {
    QPointer<FileUploadService> self(this);
    const bool signedIn = co_await m_auth.hasValidToken();
    if (!self) co_return;
    // Without a valid token no entry is kept, neither in memory nor in storage.
    if (!signedIn) {
        m_logger.info(kTag + QStringLiteral("Skip save pending: not authenticated, fileId=%1 may be abandoned on S3 "
                                            "(server GC handles it)")
                                 .arg(pending.fileId));
        co_return;
    }
    // The session id ties the entry to the present sign-in; retryPendingConfirmations compares it
    // with the session of a later connection.
    pending.sessionId = co_await m_auth.getSessionId();
    if (!self) co_return;
    // Saving the same file id again replaces its data and leaves its place in the order.
    if (!m_pending.contains(pending.fileId)) m_pendingOrder.append(pending.fileId);
    m_pending.insert(pending.fileId, pending);
    m_logger.info(kTag + QStringLiteral("Saved pending confirmation: fileId=") + pending.fileId);
    co_await persist();
}

// Writes the whole list each time, so storage is replaced and not patched. The text is built
// before the first await, so changes made during the write cannot mix into it. A failed write is
// only logged: callers carry on and memory keeps the current list.
QCoro::Task<> FileUploadService::persist() {
    QJsonArray array;
    for (const QString &id : std::as_const(m_pendingOrder)) {
        const PendingConfirmation &p = m_pending[id];
        QJsonObject o{{QStringLiteral("attachmentId"), p.attachmentId}, {QStringLiteral("fileId"), p.fileId},
                      {QStringLiteral("fileName"), p.fileName},         {QStringLiteral("fileSize"), p.fileSize},
                      {QStringLiteral("mimeType"), p.mimeType},         {QStringLiteral("savedAt"), p.savedAt.toMSecsSinceEpoch()}};
        // Left out when unknown; retryPendingConfirmations then skips the session comparison for
        // the entry.
        if (p.sessionId) o.insert(QStringLiteral("sessionId"), *p.sessionId);
        array.append(o);
    }
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    QPointer<FileUploadService> self(this);
    try {
        const QString key = QString::fromLatin1(kStorageKey);
        co_await m_storage.write(key, text);
    } catch (const std::exception &e) {
        if (self) m_logger.error(kTag + QStringLiteral("Failed to save pending confirmations: ") + errorText(e));
    }
}

void FileUploadService::cancelUpload(const QString &attachmentId) {
    // Taken out of the hash at once, so isUploading turns false and a new upload of this
    // attachment can start while the old coroutine, which holds its own reference to the task,
    // runs to its end.
    if (const auto task = m_tasks.take(attachmentId)) {
        task->cancelled = true;
        if (task->stream) task->stream->close();
        m_logger.info(kTag + QStringLiteral("Cancelled upload: att=") + attachmentId);
    }
    int dropped = 0;
    for (auto it = m_pendingOrder.begin(); it != m_pendingOrder.end();) {
        // The loop does not stop at the first match, as several file ids may belong to one
        // attachment. erase gives the next position, so the iterator moves on only in the other
        // branch.
        if (m_pending.value(*it).attachmentId == attachmentId) {
            m_pending.remove(*it);
            it = m_pendingOrder.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    if (dropped > 0) {
        // This function cannot await, so the write runs on its own; memory is already up to date.
        spawn(persist(), "save pending confirmations");
        m_logger.info(kTag + QStringLiteral("Dropped %1 stale pending confirmations for att=%2").arg(dropped).arg(attachmentId));
    }
}

QCoro::Task<> FileUploadService::clearPendingUploads() {
    // Memory is cleared before the await, so a retry run in progress finds its remaining ids gone
    // and skips them.
    m_pending.clear();
    m_pendingOrder.clear();
    QPointer<FileUploadService> self(this);
    try {
        const QString key = QString::fromLatin1(kStorageKey);
        co_await m_storage.remove(key);
    } catch (const std::exception &e) {
        if (self) m_logger.error(kTag + QStringLiteral("Failed to save pending confirmations: ") + errorText(e));
    }
    if (self) m_logger.info(kTag + QStringLiteral("Cleared pending upload confirmations"));
}

QCoro::Task<> FileUploadService::retryPendingConfirmations() {
    if (m_pendingOrder.isEmpty()) co_return;
    m_logger.info(kTag + QStringLiteral("Retrying %1 pending confirmations").arg(m_pendingOrder.size()));
    QPointer<FileUploadService> self(this);
    const std::optional<QString> currentSession = co_await m_auth.getSessionId();
    if (!self) co_return;
    // Entries may be added or dropped during the awaits below, so the loop walks a copy and checks
    // each id again when its turn comes. Entries added meanwhile wait for the next connection.
    const QStringList snapshot = m_pendingOrder;
    for (const QString &fileId : snapshot) {
        if (!m_pending.contains(fileId)) continue;
        const PendingConfirmation p = m_pending.value(fileId);
        const auto drop = [this, &fileId] { dropPending(fileId); };
        // An entry is dropped as foreign only when both sessions are known and differ; if either
        // is missing, it is still tried.
        if (p.sessionId && currentSession && *p.sessionId != *currentSession) {
            m_logger.info(kTag + QStringLiteral("Drop stale-session pending: fileId=%1 (was=%2, now=%3)")
                                     .arg(fileId, *p.sessionId, *currentSession));
            drop();
            co_await persist();
            if (!self) co_return;
            continue;
        }
        // The limit itself still passes: an entry exactly 86,400,000 ms old is tried, one a
        // millisecond older is dropped.
        if (p.savedAt.msecsTo(m_clock.now()) > kMaxPendingAge.count()) {
            m_logger.info(kTag + QStringLiteral("Drop expired pending: fileId=") + fileId);
            drop();
            co_await persist();
            if (!self) co_return;
            continue;
        }
        std::optional<QString> failure;
        bool final = false;
        try {
            co_await m_repository.confirmUpload(p.fileId, p.fileName, p.fileSize, p.mimeType);
        } catch (const ApiException &e) {
            failure = e.toString();
            final = !e.isRetryable();
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        if (!self) co_return;
        if (!failure) {
            if (!m_pending.contains(fileId)) continue;  // cancelled meanwhile
            // The entry leaves memory and the write is attempted before the event goes out, so
            // listeners see a pending list without it.
            drop();
            co_await persist();
            if (!self) co_return;
            m_bus.emit(FileUploadConfirmedEvent(fileId));
            m_logger.info(kTag + QStringLiteral("Retry confirm SUCCESS: fileId=") + fileId);
        } else if (final) {
            m_logger.info(kTag + QStringLiteral("Retry confirm REFUSED: fileId=%1, error=%2").arg(fileId, *failure));
            drop();
            co_await persist();
            if (!self) co_return;
        } else {
            // The entry stays as it is, with its old save time, so repeated failures do not extend
            // its life.
            m_logger.info(kTag + QStringLiteral("Retry confirm FAILED: fileId=%1, error=%2").arg(fileId, *failure));
        }
    }
}

} // namespace vintorra
