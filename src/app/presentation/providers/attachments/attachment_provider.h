#pragma once

#include "core/events/event_bus.h"
#include "domain/entities/pending_attachment.h"
#include "domain/entities/upload_source.h"
#include "presentation/providers/attachments/attachment_list_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vintorra {

class FileUploadService;
class UploadProgressStream;

// The files chosen for the next message of one conversation, each uploading from the moment it is
// added. The composer reads it to send (the ready attachments) and the strip shows `model`.
// A sent attachment leaves the list without its upload being cancelled; `clear` and `dispose` cancel
// only the uploads of attachments that were never sent and are not confirmed. A file made for an
// attachment (a pasted picture) is removed once the attachment has left the list and its upload has
// ended.
class AttachmentProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composer")
    Q_PROPERTY(vintorra::AttachmentListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool hasAttachments READ hasAttachments NOTIFY changed)
    Q_PROPERTY(bool hasReserving READ hasReserving NOTIFY changed)
    Q_PROPERTY(bool hasFailed READ hasFailed NOTIFY changed)
public:
    struct AddRequest {
        QString conversationId;
        std::optional<QString> spaceId;
        QString localPath;
        QString fileName;
        QString mimeType;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<qint64> maxFileSize;
        bool temporary = false;
    };
    // A picture's new bytes from the image editor.
    struct Replacement {
        QString conversationId;
        std::optional<QString> spaceId;
        QByteArray bytes;
        QString fileName;
        QString mimeType;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<qint64> maxFileSize;
    };
    // The attachments a send can carry now, as the message names them, and their ids here.
    struct ReadyFiles {
        QList<FileAttachment> files;
        QStringList ids;
    };

    AttachmentProvider(FileUploadService &uploads, EventBus &bus, QObject *parent = nullptr);
    ~AttachmentProvider() override;

    AttachmentListModel *model() { return &m_model; }
    const QList<PendingAttachment> &attachments() const { return m_attachments; }
    int count() const { return int(m_attachments.size()); }
    bool hasAttachments() const { return !m_attachments.isEmpty(); }
    bool hasReserving() const;
    bool hasFailed() const;
    bool hasReadyAttachments() const;
    std::optional<PendingAttachment> find(const QString &id) const;

    std::optional<int> maxAttachments() const { return m_maxAttachments; }
    // None removes the limit; a negative limit counts as 0.
    void updateMaxAttachments(std::optional<int> limit);
    // None without a limit; else what the limit leaves, at least 0.
    std::optional<int> freeSlots() const;

    // False (and nothing happens) when the limit is reached.
    bool addAttachment(AddRequest request);
    Q_INVOKABLE void removeAttachment(const QString &id);
    // Puts edited bytes in place of the attachment's picture: its upload so far is cancelled (also an
    // earlier file still waiting for its confirmation, which must not stand in for the new bytes),
    // and the bytes are uploaded from memory under the same id. The attachment keeps its id, place and
    // file path. False when no attachment has the id.
    bool replaceAttachmentBytes(const QString &id, Replacement replacement);
    // Uploads the attachment's file (or its edited bytes) again under the same id; false when the file
    // is gone.
    bool retryAttachment(const QString &id, const QString &conversationId, std::optional<QString> spaceId,
                         std::optional<qint64> maxFileSize);
    // Forgets every attachment; the unconfirmed uploads are cancelled.
    void clear();
    // After a send: the sent attachments leave; their uploads go on.
    void clearSentAttachments(const QStringList &ids);
    // None while no attachment is ready.
    std::optional<ReadyFiles> readyFiles() const;
    // The first failed attachment's error, or the general text.
    QString failedAttachmentMessage() const;
    // The list goes quiet: every unconfirmed upload is cancelled; nothing is told any more.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    void follow(const QString &id, UploadProgressStream *stream);
    void unfollow(const QString &id);
    void onProgress(const QString &id, const struct FileUploadProgress &event);
    void onConfirmed(const QString &fileId);
    void startUpload(const PendingAttachment &a, const QString &conversationId, std::optional<QString> spaceId,
                     std::optional<qint64> maxFileSize);
    static void resetUpload(PendingAttachment &a);
    // Removes a made-up file once its upload (if any) has ended.
    void releaseFile(const PendingAttachment &a);
    void notify();

    FileUploadService &m_uploads;
    AttachmentListModel m_model;
    std::optional<int> m_maxAttachments;
    QList<PendingAttachment> m_attachments;
    QHash<QString, QPointer<UploadProgressStream>> m_streams;
    QHash<QString, QList<QMetaObject::Connection>> m_subscriptions;
    bool m_disposed = false;
    Subscription m_confirmedSub;
};

} // namespace vintorra
