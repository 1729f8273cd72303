#pragma once

#include "core/events/event_bus.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "domain/entities/file_upload_progress.h"
#include "domain/entities/upload_source.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ApiLogger;
class AuthRepository;
class FileRepository;
class StorageRepository;
class UploadChatFileUseCase;

// The progress of one upload task: events in order, then `closed` once (at the task's end, or at
// once when it is cancelled). It goes away after closing; hold it by QPointer.
class UploadProgressStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void progressed(const vintorra::FileUploadProgress &event);
    void closed();

private:
    friend class FileUploadService;
    void close();
    bool m_closed = false;
};

// The queue of the composer's chat uploads, one task per attachment id. Reservations run side by
// side; the transfer slot lets one task at a time send its bytes and confirm them, in the order they
// asked. An upload whose confirmation may still succeed (the bytes arrived, or nobody knows) is kept
// as a pending confirmation under "pending_upload_confirmations" and confirmed after the next
// connection of the same session; a definitive refusal keeps nothing, and an entry older than a day
// is dropped. Confirmations and failures are announced on the event bus.
class FileUploadService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStorageKey = "pending_upload_confirmations";
    static constexpr Millis kMaxPendingAge = std::chrono::hours(24);

    struct Upload {
        QString attachmentId;
        QString conversationId;
        std::optional<QString> spaceId;
        UploadSource source;
        QString fileName;
        std::optional<qint64> maxFileSize;
        QString mimeType;
    };

    FileUploadService(UploadChatFileUseCase &useCase, FileRepository &repository, EventBus &bus,
                      StorageRepository &storage, AuthRepository &auth, Clock &clock, const ApiLogger &logger,
                      QObject *parent = nullptr);
    ~FileUploadService() override;

    // Loads the stored pending confirmations once per process.
    QCoro::Task<> init();
    // The task's stream; for an attachment whose task runs, that task's stream (the new arguments are
    // ignored). The task starts in a later turn, so a listener connected at once misses nothing.
    UploadProgressStream *startUpload(Upload upload);
    bool isUploading(const QString &attachmentId) const { return m_tasks.contains(attachmentId); }
    // Stops signalling the attachment's task (its network work runs out silently and frees the slot)
    // and drops its pending confirmations.
    void cancelUpload(const QString &attachmentId);
    // At sign-out.
    QCoro::Task<> clearPendingUploads();

    // Short text of an error: what follows the first ": ", trimmed.
    static QString formatError(const QString &text);

    struct PendingConfirmation {
        QString attachmentId;
        QString fileId;
        QString fileName;
        qint64 fileSize = 0;
        QString mimeType;
        std::optional<QString> sessionId;
        QDateTime savedAt;
    };
    QList<PendingConfirmation> pendingConfirmations() const;

private:
    struct Task {
        Upload upload;
        QPointer<UploadProgressStream> stream;
        bool cancelled = false;
    };

    QCoro::Task<> executeUpload(std::shared_ptr<Task> task);
    // True once it is this upload's turn to send; false when the queue went first.
    QCoro::Task<bool> acquireSlot();
    QCoro::Task<> enterSlot(std::shared_ptr<bool> held, QString fileName);
    void releaseSlot();
    void signal(const std::shared_ptr<Task> &task, const FileUploadProgress &event);
    QCoro::Task<> savePending(PendingConfirmation pending);
    std::optional<PendingConfirmation> pendingOf(const QString &attachmentId) const;
    void dropPending(const QString &fileId);
    QCoro::Task<> persist();
    QCoro::Task<> retryPendingConfirmations();

    UploadChatFileUseCase &m_useCase;
    FileRepository &m_repository;
    EventBus &m_bus;
    StorageRepository &m_storage;
    AuthRepository &m_auth;
    Clock &m_clock;
    const ApiLogger &m_logger;
    bool m_initialized = false;
    bool m_slotHeld = false;
    // The uploads waiting for their turn to send, oldest first. Shared with the queue's end, which
    // tells those still waiting that it went.
    std::shared_ptr<std::deque<Completer<bool>>> m_slotWaiters = std::make_shared<std::deque<Completer<bool>>>();
    QHash<QString, std::shared_ptr<Task>> m_tasks;
    QStringList m_pendingOrder;
    QHash<QString, PendingConfirmation> m_pending;
    Subscription m_connectedSub;
};

} // namespace vintorra
