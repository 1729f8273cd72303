// Uploads through pre-signed addresses: "file.get_upload_url" reserves a file and hands out a signed
// PUT address on the storage side (the transfer port), "file.confirm_upload" checks what arrived,
// "file.get_download_url" hands out a signed GET address there. The bytes stream to and from disk.
// Pictures used as avatars are also served at a plain address on the main port.
#include "dev_service.h"
#include "families/families.h"

#include "families/conversation_store.h"
#include "families/message_store.h"
#include "families/space_store.h"

#include "core/utils/clock.h"

#include <QFile>
#include <QUrlQuery>

namespace vintorra::devservice {

namespace {

// 5,242,880 bytes; the check uses "greater than", so a picture of exactly this size is accepted.
constexpr qint64 kMaxAvatarBytes = 5 * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 100 * 1024 * 1024;

// These types get the smaller size limit in `reserve`, and once confirmed they are readable by any
// signed-in caller in `downloadUrl` and without a signature in `avatar`. Adding a type here
// changes all three.
bool isPictureType(const QString &fileType) {
    return fileType == QLatin1String("avatar") || fileType == QLatin1String("space_avatar");
}

// The file family answers a failure with a reply of type "error" (not "<request>.error" as the other
// families do) holding "code" and "message".
void replyFileError(const ServiceRequest &r, const QString &code, const QString &message) {
    r.replyAs(QStringLiteral("error"), QJsonObject{{"code", code}, {"message", message}});
}

// Cuts by the prefix's length without comparing it, so the caller or the route must have matched
// the prefix. What remains must be one path segment: with prefix "/files/", "/files/f1" gives
// "f1", while "/files/upload/f1" leaves "upload/f1" and gives an empty id.
QString fileIdFromPath(const QString &path, const QString &prefix) {
    const QString id = path.mid(prefix.size());
    return id.contains(QLatin1Char('/')) ? QString() : id;
}

// A file moves through two flags on its StoredFile: `put` sets `uploaded` once the whole body is
// stored, and `confirm` sets `confirmed` once the content fits its type. Nothing is served before
// `confirmed`, and no new upload is accepted after it.
class FileFamily final : public ServiceFamily {
public:
    // The space and conversation stores must already be registered, so this family is installed
    // after theirs. The handlers capture `this`, so the family must outlive their use.
    void install(DevService &service) override {
        m_service = &service;
        m_spaces = &service.stores().get<SpaceStore>();
        m_conversations = &service.stores().get<ConversationStore>();
        m_messages = service.stores().find<MessageStore>();
        service.handleSession(QStringLiteral("file.get_upload_url"),
                              [this](const ServiceRequest &r, const Caller &c) { reserve(r, c); });
        service.handleSession(QStringLiteral("file.confirm_upload"),
                              [this](const ServiceRequest &r, const Caller &c) { confirm(r, c); });
        service.handleSession(QStringLiteral("file.get_download_url"),
                              [this](const ServiceRequest &r, const Caller &c) { downloadUrl(r, c); });
        service.transfers().onPut([this](const FileTransferServer::Head &h) { return put(h); });
        service.transfers().onGet([this](const FileTransferServer::Head &h) { return get(h); });
        service.http().route(HttpRoutes::Method::Get, QStringLiteral("/avatars/"),
                             [this](const QHttpServerRequest &h) { return avatar(h); });
    }

private:
    void reserve(const ServiceRequest &r, const Caller &c) {
        const QString fileType = textArg(r, "file_type");
        // Lower-cased because `put` compares the stored type with a lower-cased header:
        // "Image/PNG" is kept as "image/png".
        const QString mimeType = textArg(r, "mime_type").toLower();
        const QString spaceId = textArg(r, "space_id");
        // A missing or non-integer size becomes -1 and is refused together with zero.
        const qint64 size = r.payload().value("file_size").toInteger(-1);
        if (textArg(r, "file_name").isEmpty() || size <= 0)
            return replyFileError(r, QStringLiteral("invalid_request"), QStringLiteral("file_name and file_size are required"));
        if (isPictureType(fileType)) {
            if (!mimeType.startsWith(QLatin1String("image/")))
                return replyFileError(r, QStringLiteral("invalid_file_type"), QStringLiteral("Only pictures can be avatars"));
            if (size > kMaxAvatarBytes)
                return replyFileError(r, QStringLiteral("file_too_large"), QStringLiteral("Avatar is larger than 5 MB"));
        } else if (size > kMaxFileBytes) {
            return replyFileError(r, QStringLiteral("file_too_large"), QStringLiteral("File is larger than 100 MB"));
        }
        // These two types belong to a space and so need one the caller is in. A plain "avatar"
        // passes without a space.
        if ((fileType == QLatin1String("space_avatar") || fileType == QLatin1String("soundboard_sound")) && (spaceId.isEmpty() || !m_spaces->isMember(spaceId, c.user.id)))
            return replyFileError(r, QStringLiteral("access_denied"), QStringLiteral("Not a member of this space"));
        // Matches by prefix, so every type starting with "chat_" needs both ids, membership of the
        // space and access to the conversation.
        if (fileType.startsWith(QLatin1String("chat_"))) {
            const QString conversationId = textArg(r, "conversation_id");
            if (spaceId.isEmpty() || !m_spaces->isMember(spaceId, c.user.id) || conversationId.isEmpty() ||
                !m_conversations->canAccess(conversationId, c.user.id))
                return replyFileError(r, QStringLiteral("access_denied"), QStringLiteral("No access to this conversation"));
        }

        // Reserved before signing, because the signature needs the new file's id and its expiry
        // time.
        const StoredFile &file = m_service->files().reserve(c.user.id, textArg(r, "file_name"), mimeType, fileType, spaceId, size);
        QUrl url = m_service->transfers().url(QStringLiteral("/files/upload/") + file.id);
        url.setQuery(m_service->files().sign(QStringLiteral("put"), file.id, file.uploadExpiresAt));
        r.reply(QJsonObject{{"upload_url", url.toString(QUrl::FullyEncoded)},
                            {"file_id", file.id},
                            {"expires_at", file.uploadExpiresAt.toSecsSinceEpoch()}});
    }

    // Decided on the head; the body goes to a partial file and becomes the file only when whole.
    FileTransferServer::PutPlan put(const FileTransferServer::Head &h) {
        using Answer = FileTransferServer::Answer;
        // A refusal carries only an answer: no partial path and no completion callback.
        const auto refuse = [](int status, const QByteArray &reason) {
            return FileTransferServer::PutPlan{Answer{status, reason + '\n', {}, {}}, {}, {}};
        };
        if (!h.url.path().startsWith(QLatin1String("/files/upload/"))) return refuse(404, "not found");
        const QString id = fileIdFromPath(h.url.path(), QStringLiteral("/files/upload/"));
        StoredFile *file = m_service->files().file(id);
        const FileStore::Access access = m_service->files().check(QStringLiteral("put"), id, QUrlQuery(h.url));
        // An unknown id gets the same answer as a wrong signature. This test also has to come
        // before the lines below, which dereference `file`.
        if (!file || access == FileStore::Access::Forged) return refuse(403, "signature does not match");
        if (access == FileStore::Access::Expired) return refuse(403, "upload address expired");
        // Keeps content that `confirm` has checked from being replaced through an upload address
        // that has not expired yet.
        if (file->confirmed) return refuse(409, "file already confirmed");
        // The whole header value must match, parameters included: "text/plain; charset=utf-8" is
        // refused for a file reserved as "text/plain".
        if (QString::fromLatin1(h.headers.value("content-type")).toLower() != file->mimeType)
            return refuse(403, "content type does not match the reservation");
        // Exact, not an upper limit: for a reservation of 1000 bytes, 999 is refused as well as
        // 1001.
        if (h.contentLength != file->declaredSize) return refuse(400, "size does not match the reservation");
        FileStore &files = m_service->files();
        // Each accepted PUT takes its own attempt number, so two overlapping uploads of one file
        // write to different partial files.
        const QString partial = files.partialPathOf(id, file->putAttempts++);
        return FileTransferServer::PutPlan{std::nullopt, partial, [this, id, partial](bool complete) {
            // Runs after the body has streamed, so the record is looked up again by id instead of
            // keeping the pointer from the head.
            StoredFile *target = m_service->files().file(id);
            if (!complete || !target) return Answer{400, "incomplete body\n", {}, {}};
            // Another PUT may have finished and been confirmed while this body was arriving; the
            // confirmed content stays and this copy is dropped.
            if (target->confirmed) {
                QFile::remove(partial);
                return Answer{409, "file already confirmed\n", {}, {}};
            }
            const QString path = m_service->files().pathOf(id);
            // QFile::rename does not overwrite, so the result of an earlier unconfirmed upload has
            // to go first.
            QFile::remove(path);
            if (!QFile::rename(partial, path)) return Answer{500, "cannot store\n", {}, {}};
            // Set only after the rename has succeeded, since `confirm` reads the content once
            // `uploaded` is true.
            target->path = path;
            target->uploaded = true;
            return Answer{};
        }};
    }

    void confirm(const ServiceRequest &r, const Caller &c) {
        StoredFile *file = m_service->files().file(textArg(r, "file_id"));
        // Someone else's file and an unknown id get the same reply.
        if (!file || file->ownerId != c.user.id)
            return replyFileError(r, QStringLiteral("access_denied"), QStringLiteral("No such upload"));
        if (!file->uploaded) {
            // The window matters only while nothing has arrived: a file uploaded in time can still
            // be confirmed after it closes.
            if (file->uploadExpiresAt <= m_service->clock().now())
                return replyFileError(r, QStringLiteral("upload_expired"), QStringLiteral("Upload window has closed"));
            return replyFileError(r, QStringLiteral("upload_not_found"), QStringLiteral("Nothing was uploaded for this file"));
        }
        // Judged by the first 16 bytes. On a mismatch the content is deleted and the record goes
        // back to "not uploaded", so the client can PUT again while its upload address is valid.
        if (!contentMatchesType(m_service->files().head(*file, 16), file->mimeType)) {
            QFile::remove(file->path);
            file->path.clear();
            file->uploaded = false;
            return replyFileError(r, QStringLiteral("invalid_magic_bytes"), QStringLiteral("Content does not match its type"));
        }
        file->confirmed = true;
        r.reply(QJsonObject{{"success", true}, {"file_id", file->id}});
        // A message sent while its file was still uploading shows it ready from now on.
        if (m_messages)
            for (const auto &push : m_messages->attachmentReady(file->id))
                for (const QString &userId : push.userIds) m_service->pushToUser(userId, push.type, push.payload);
    }

    void downloadUrl(const ServiceRequest &r, const Caller &c) {
        StoredFile *file = m_service->files().file(textArg(r, "file_id"));
        // Even the owner has to wait for confirmation. Beyond the owner, pictures are open to
        // every signed-in caller and other files to members of their space; a file with no space
        // that is not a picture stays with its owner.
        const bool visible = file && file->confirmed &&
                             (file->ownerId == c.user.id || isPictureType(file->fileType) ||
                              (!file->spaceId.isEmpty() && m_spaces->isMember(file->spaceId, c.user.id)));
        if (!visible) return replyFileError(r, QStringLiteral("access_denied"), QStringLiteral("No such file"));
        // Counted from now, so each request gives a fresh window, unrelated to the upload's
        // expiry.
        const QDateTime expires = m_service->clock().now().addSecs(FileStore::kDownloadWindowSeconds);
        QUrl url = m_service->transfers().url(QStringLiteral("/files/") + file->id);
        url.setQuery(m_service->files().sign(QStringLiteral("get"), file->id, expires));
        r.reply(QJsonObject{{"download_url", url.toString(QUrl::FullyEncoded)}, {"expires_at", expires.toSecsSinceEpoch()}});
    }

    // The signature stands in for the caller here: membership was checked when `downloadUrl`
    // issued the address and is not checked again, so an address works until it expires. Every
    // failure gets the same 403.
    FileTransferServer::Answer get(const FileTransferServer::Head &h) {
        const QString id = fileIdFromPath(h.url.path(), QStringLiteral("/files/"));
        const StoredFile *file = m_service->files().file(id);
        const FileStore::Access access = m_service->files().check(QStringLiteral("get"), id, QUrlQuery(h.url));
        if (!h.url.path().startsWith(QLatin1String("/files/")) || !file || !file->confirmed || access != FileStore::Access::Ok)
            return {403, "signature does not match or has expired\n", {}, {}};
        // The text body stays empty and the path names the stored file to send.
        return {200, {}, file->path, file->mimeType.toUtf8()};
    }

    // Needs neither a session nor a signature, so the type test matters: the id of any other kind
    // of file gets the same 404 as an unknown or unconfirmed one.
    QHttpServerResponse avatar(const QHttpServerRequest &h) {
        const StoredFile *file = m_service->files().file(fileIdFromPath(h.url().path(), QStringLiteral("/avatars/")));
        if (!file || !file->confirmed || !isPictureType(file->fileType))
            return httpError(QHttpServerResponse::StatusCode::NotFound, "not found");
        // Pictures are small (5 MB at most): read whole for the plain address.
        return httpBytes(m_service->files().contentOf(*file), file->mimeType.toUtf8());
    }

    // These pointers are filled by `install`, which also registers the handlers that use them.
    DevService *m_service = nullptr;
    const SpaceStore *m_spaces = nullptr;
    const ConversationStore *m_conversations = nullptr;
    // May stay null, unlike the stores above; `confirm` then skips the attachment pushes.
    MessageStore *m_messages = nullptr;
};

} // namespace

// The class is local to this source file, so other code can hold it only as a ServiceFamily.
std::unique_ptr<ServiceFamily> makeFileFamily() { return std::make_unique<FileFamily>(); }

} // namespace vintorra::devservice
