/*
 * Keeps the list of pending attachments and drives the upload of each one. Adding, retrying and
 * replacing all pass through startUpload to follow, whose stream signals come back to onProgress;
 * confirmations arrive separately from the event bus in onConfirmed. The attachment's id is also
 * its upload's id and the key of m_streams and m_subscriptions. Changes to the list end in notify,
 * which updates the model and then emits changed, until dispose silences it.
 */
#include "presentation/providers/attachments/attachment_provider.h"

#include "data/services/file_upload_service.h"
#include "domain/events/conversation_events.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace vintorra {

AttachmentProvider::AttachmentProvider(FileUploadService &uploads, EventBus &bus, QObject *parent)
    : QObject(parent), m_uploads(uploads) {
    // Confirmations for files that aren't in this list arrive here too; onConfirmed picks out its
    // own by file id. The subscription is kept so that dispose can drop it.
    m_confirmedSub = bus.on<FileUploadConfirmedEvent>(this, [this](const FileUploadConfirmedEvent &e) { onConfirmed(e.fileId); });
}

AttachmentProvider::~AttachmentProvider() { dispose(); }

bool AttachmentProvider::hasReserving() const {
    return std::any_of(m_attachments.begin(), m_attachments.end(),
                       [](const PendingAttachment &a) { return a.status == AttachmentUploadStatus::reserving; });
}

bool AttachmentProvider::hasFailed() const {
    return std::any_of(m_attachments.begin(), m_attachments.end(),
                       [](const PendingAttachment &a) { return a.status == AttachmentUploadStatus::failed; });
}

bool AttachmentProvider::hasReadyAttachments() const {
    return std::any_of(m_attachments.begin(), m_attachments.end(), [](const PendingAttachment &a) { return a.isReady(); });
}

std::optional<PendingAttachment> AttachmentProvider::find(const QString &id) const {
    for (const PendingAttachment &a : m_attachments)
        if (a.id == id) return a;
    return std::nullopt;
}

void AttachmentProvider::notify() {
    if (m_disposed) return;
    // The model comes first, so a slot on changed that reads it sees the new rows.
    m_model.setAttachments(m_attachments);
    Q_EMIT changed();
}

void AttachmentProvider::updateMaxAttachments(std::optional<int> limit) {
    if (limit && *limit < 0) limit = 0;
    // A lower limit removes nothing already in the list; it only stops further adds.
    if (limit == m_maxAttachments) return;
    m_maxAttachments = limit;
    notify();
}

std::optional<int> AttachmentProvider::freeSlots() const {
    if (!m_maxAttachments) return std::nullopt;
    // With 5 attachments and a limit lowered to 3, the difference is -2 and the answer 0.
    return std::max(0, *m_maxAttachments - count());
}

bool AttachmentProvider::addAttachment(AddRequest request) {
    if (m_disposed) return false;
    if (m_maxAttachments && count() >= *m_maxAttachments) return false;
    PendingAttachment a;
    a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.localPath = request.localPath;
    a.fileName = request.fileName;
    a.mimeType = request.mimeType;
    a.fileSize = QFileInfo(request.localPath).size();
    a.width = request.width;
    a.height = request.height;
    a.temporary = request.temporary;
    m_attachments.append(a);
    // The row is in the list before the upload starts, because onProgress drops events whose id it
    // can't find.
    notify();
    startUpload(a, request.conversationId, request.spaceId, request.maxFileSize);
    return true;
}

void AttachmentProvider::startUpload(const PendingAttachment &a, const QString &conversationId,
                                     std::optional<QString> spaceId, std::optional<qint64> maxFileSize) {
    // Edited bytes take the place of the file, so a retry after an edit doesn't send the old
    // picture.
    UploadSource source = a.editedBytes ? UploadSource(*a.editedBytes) : UploadSource::fromFile(a.localPath);
    FileUploadService::Upload upload{a.id,       conversationId, std::move(spaceId), std::move(source),
                                     a.fileName, maxFileSize,    a.mimeType};
    follow(a.id, m_uploads.startUpload(std::move(upload)));
}

void AttachmentProvider::follow(const QString &id, UploadProgressStream *stream) {
    // An id has at most one followed stream: the connections to an earlier one go before the new
    // ones are made. With a null stream the id is left unfollowed.
    unfollow(id);
    if (!stream) return;
    m_streams.insert(id, stream);
    QList<QMetaObject::Connection> connections;
    connections << connect(stream, &UploadProgressStream::progressed, this,
                           [this, id](const FileUploadProgress &event) { onProgress(id, event); });
    connections << connect(stream, &UploadProgressStream::closed, this, [this, id, stream] {
        // The close of an earlier stream must not drop the entry of a newer one under the same id.
        if (m_streams.value(id) == stream) unfollow(id);
    });
    m_subscriptions.insert(id, connections);
}

// Only stops listening: the upload itself goes on unless cancelUpload is called. An unknown id
// does no harm, as take then gives an empty list.
void AttachmentProvider::unfollow(const QString &id) {
    for (const auto &c : m_subscriptions.take(id)) disconnect(c);
    m_streams.remove(id);
}

namespace {

int shownPercent(double fraction) { return int(std::lround(fraction * 100)); }

} // namespace

void AttachmentProvider::onProgress(const QString &id, const FileUploadProgress &event) {
    if (m_disposed) return;
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(), [&](const PendingAttachment &a) { return a.id == id; });
    if (it == m_attachments.end()) return;
    bool shown = false;
    // The first event with a file id ends the reserving state. Later events leave the id alone
    // until resetUpload clears it, and onConfirmed finds the row by it. The same event may also
    // report done or failed, so the checks below still run.
    if (event.fileId && !it->fileId) {
        it->fileId = event.fileId;
        it->fileType = event.fileType;
        it->status = AttachmentUploadStatus::uploading;
        shown = true;
    }
    if (event.done) {
        it->status = AttachmentUploadStatus::uploaded;
        it->progress = 1.0;
        shown = true;
    } else if (event.failed) {
        it->status = AttachmentUploadStatus::failed;
        it->error = event.error;
        shown = true;
    } else {
        // A large file reports every 64 KiB, thousands of times; the strip shows whole percents, so
        // only a fraction that moves the percent shown reaches it.
        shown = shown || shownPercent(event.progress) != shownPercent(it->progress);
        // Stored even when not shown. A skipped value rounds to the percent already on screen, so
        // comparing with the last stored one is enough: 0.251 to 0.254 stays at 25, and 0.256 then
        // shows 26.
        it->progress = event.progress;
    }
    if (shown) notify();
}

// A confirmation that arrives late (after a reconnection) makes the attachment with that file id
// uploaded, also when its upload had been shown failed: the file is on the service, and offering a
// retry would upload it a second time.
void AttachmentProvider::onConfirmed(const QString &fileId) {
    if (m_disposed) return;
    for (PendingAttachment &a : m_attachments) {
        // A row still without a file id never matches, since an empty optional isn't equal to any
        // string.
        if (a.fileId != fileId) continue;
        // A repeated confirmation of an uploaded file ends here without another notification.
        if (a.status != AttachmentUploadStatus::uploading && a.status != AttachmentUploadStatus::failed) return;
        a.status = AttachmentUploadStatus::uploaded;
        a.progress = 1.0;
        a.error.reset();
        notify();
        return;
    }
}

void AttachmentProvider::removeAttachment(const QString &id) {
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(), [&](const PendingAttachment &a) { return a.id == id; });
    if (it == m_attachments.end()) return;
    // Copied because erase invalidates the iterator, and the file is released after it.
    const PendingAttachment gone = *it;
    m_attachments.erase(it);
    releaseFile(gone);
    unfollow(id);
    notify();
}

bool AttachmentProvider::retryAttachment(const QString &id, const QString &conversationId, std::optional<QString> spaceId,
                                         std::optional<qint64> maxFileSize) {
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(), [&](const PendingAttachment &a) { return a.id == id; });
    // An unknown id also gives true: false is kept for a file that is gone.
    if (it == m_attachments.end()) return true;
    // Edited bytes are the picture now: a retry sends them, whatever became of the file.
    if (!it->editedBytes && !QFileInfo::exists(it->localPath)) return false;
    resetUpload(*it);
    it->fileSize = it->editedBytes ? it->editedBytes->size() : QFileInfo(it->localPath).size();
    // A copy, because notify emits changed and a slot may alter the list, which would leave the
    // iterator dangling.
    const PendingAttachment again = *it;
    notify();
    startUpload(again, conversationId, std::move(spaceId), maxFileSize);
    return true;
}

bool AttachmentProvider::replaceAttachmentBytes(const QString &id, Replacement replacement) {
    if (m_disposed) return false;
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(), [&](const PendingAttachment &a) { return a.id == id; });
    if (it == m_attachments.end()) return false;
    // Cancelling is immediate here: the old upload's stream is closed and nothing of it reaches the
    // attachment afterwards, so a second replacement right after simply replaces again.
    unfollow(id);
    m_uploads.cancelUpload(id);
    it->fileName = replacement.fileName;
    it->mimeType = replacement.mimeType;
    // The size is read before the bytes are moved away below.
    it->fileSize = replacement.bytes.size();
    it->width = replacement.width;
    it->height = replacement.height;
    it->editedBytes = std::move(replacement.bytes);
    resetUpload(*it);
    const PendingAttachment replaced = *it;
    notify();
    startUpload(replaced, replacement.conversationId, std::move(replacement.spaceId), replacement.maxFileSize);
    return true;
}

// Clearing the file id lets onProgress take the new upload's id, and a late confirmation of the
// old file then finds no row. The id, path and edited bytes stay.
void AttachmentProvider::resetUpload(PendingAttachment &a) {
    a.status = AttachmentUploadStatus::reserving;
    a.progress = 0.0;
    a.fileId.reset();
    a.fileType.reset();
    a.error.reset();
}

void AttachmentProvider::clear() {
    // The list is emptied before any upload is cancelled, so events sent during the cancelling
    // find no row to change.
    const QList<PendingAttachment> gone = std::exchange(m_attachments, {});
    for (const PendingAttachment &a : gone) {
        releaseFile(a);
        unfollow(a.id);
        if (a.status != AttachmentUploadStatus::uploaded) m_uploads.cancelUpload(a.id);
    }
    notify();
}

// Only the given ids leave: if a and b were sent and c was added meanwhile, c stays in its place.
// Ids not in the list are ignored.
void AttachmentProvider::clearSentAttachments(const QStringList &ids) {
    QList<PendingAttachment> kept;
    for (const PendingAttachment &a : std::as_const(m_attachments)) {
        if (!ids.contains(a.id)) {
            kept.append(a);
            continue;
        }
        releaseFile(a);
        unfollow(a.id);
    }
    m_attachments = kept;
    notify();
}

// files and ids are filled together, so the same index in both means the same attachment.
std::optional<AttachmentProvider::ReadyFiles> AttachmentProvider::readyFiles() const {
    ReadyFiles ready;
    for (const PendingAttachment &a : m_attachments) {
        if (!a.isReady()) continue;
        ready.files.append(a.sentFile());
        ready.ids.append(a.id);
    }
    if (ready.ids.isEmpty()) return std::nullopt;
    return ready;
}

// A failed attachment without error text is passed over for a later one that has some. The general
// text is also returned when nothing has failed.
QString AttachmentProvider::failedAttachmentMessage() const {
    for (const PendingAttachment &a : m_attachments)
        if (a.status == AttachmentUploadStatus::failed && a.error && !a.error->isEmpty()) return *a.error;
    return QStringLiteral("Some files failed to upload. Remove or retry them.");
}

// Call this before unfollow, which removes the stream from m_streams; without it a file still
// being read would be deleted at once. Files not marked temporary are never touched.
void AttachmentProvider::releaseFile(const PendingAttachment &a) {
    if (!a.temporary) return;
    const QString path = a.localPath;
    const QPointer<UploadProgressStream> stream = m_streams.value(a.id);
    // The delayed removal is tied to m_uploads and holds its own copy of the path, so it outlives
    // both unfollow and this provider.
    if (stream && !stream->isClosed() && m_uploads.isUploading(a.id)) {
        // The upload still reads the file: it goes when the upload ends, whoever listens by then.
        connect(stream, &UploadProgressStream::closed, &m_uploads, [path] { QFile::remove(path); });
        return;
    }
    QFile::remove(path);
}

void AttachmentProvider::dispose() {
    if (m_disposed) return;
    // Set first, so that events sent while uploads are being cancelled are ignored by onProgress.
    m_disposed = true;
    m_confirmedSub = Subscription();
    for (const PendingAttachment &a : std::as_const(m_attachments)) {
        // Cancelled before the file is released, so releaseFile can delete at once if the upload
        // has ended by then.
        if (a.status != AttachmentUploadStatus::uploaded) m_uploads.cancelUpload(a.id);
        releaseFile(a);
    }
    // keys returns a copy, so unfollow can remove entries during the loop.
    for (const QString &id : m_subscriptions.keys()) unfollow(id);
}

} // namespace vintorra
