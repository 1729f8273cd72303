/*
 * Owns the pending attachment list of the open conversation and feeds it from picked or dropped
 * files, the clipboard, the camera and the image editor. bind() has to supply the uploads and the
 * bus before renew(), which replaces the list for a conversation; without a list the user's
 * actions do nothing. Limits come from context(), built afresh when an action needs them, and
 * refusal texts leave through notice(). The camera and the editor finish later, so both compare
 * the list they started with to the current one before adding anything.
 */
#include "presentation/widgets/composer/composer_attachments.h"

#include "core/utils/clock.h"
#include "presentation/providers/attachments/attachment_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/widgets/composer/attachment_intake.h"
#include "presentation/widgets/image_editor/image_editor_model.h"

#include "platform/camera_capture.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

namespace vintorra {

// Adds nothing to the intake's own Context, so it can be passed straight to the attachmentintake
// functions.
struct ComposerAttachments::Context : attachmentintake::Context {};

ComposerAttachments::~ComposerAttachments() = default;

void ComposerAttachments::bind(Bindings bindings) { m_bindings = std::move(bindings); }

void ComposerAttachments::renew(const QString &conversationId) {
    m_conversationId = conversationId;
    if (m_provider) {
        m_provider->dispose();
        // Deletion waits for the event loop, so a call that began in one of the old list's signals
        // still returns to a live object.
        m_provider->deleteLater();
        m_provider = nullptr;
    }
    if (m_bindings.uploads && m_bindings.bus && !conversationId.isEmpty()) {
        m_provider = new AttachmentProvider(*m_bindings.uploads, *m_bindings.bus, this);
        connect(m_provider, &AttachmentProvider::changed, this, &ComposerAttachments::changed);
    }
    // Emitted even when no new list was made, so that listeners drop the old one.
    Q_EMIT providerChanged();
}

// Filled as far as the data goes: without a space only the conversation is set, and for a space
// that is not found or has no limits both limits stay unset.
ComposerAttachments::Context ComposerAttachments::context() const {
    Context c;
    c.conversationId = m_conversationId;
    const QString spaceId = m_bindings.spaceId ? m_bindings.spaceId() : QString();
    if (spaceId.isEmpty()) return c;
    c.spaceId = spaceId;
    if (!m_bindings.spaces) return c;
    if (const std::optional<Space> space = m_bindings.spaces->findSpace(spaceId); space && space->limits) {
        c.maxFileSize = space->limits->chatFileMaxSize;
        c.maxCount = space->limits->chatAttachmentMaxCount;
    }
    return c;
}

void ComposerAttachments::tell(const QStringList &notices) {
    for (const QString &text : notices) Q_EMIT notice(text);
}

void ComposerAttachments::addFiles(const QList<QUrl> &urls, bool dropped) {
    if (!m_provider) return;
    QStringList paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    tell(attachmentintake::addFiles(*m_provider, context(), paths,
                                    dropped ? attachmentintake::Source::drop : attachmentintake::Source::picker));
}

bool ComposerAttachments::mayPick() {
    if (!m_provider) return false;
    const std::optional<QString> refusal = attachmentintake::refusalBeforePicking(*m_provider, context());
    // The same refusal is both shown and turned into the answer, so a caller that gets false has
    // no notice to add.
    if (refusal) Q_EMIT notice(*refusal);
    return !refusal;
}

bool ComposerAttachments::hasCamera() const { return m_bindings.camera && m_bindings.camera->isAvailable(); }

QCoro::Task<> ComposerAttachments::takePhoto() {
    if (!hasCamera() || !mayPick()) co_return;
    // This object and its list can both be destroyed while the coroutine waits for the camera, and
    // these pointers turn null when that happens. `self` must be tested first, because reading
    // m_provider needs a live object.
    QPointer<ComposerAttachments> self(this);
    const QPointer<AttachmentProvider> list = m_provider;
    const CameraShot shot = co_await m_bindings.camera->takePhoto();
    // Another conversation by now: its list is gone, and the photo goes with it.
    if (!self || !list || list != m_provider) co_return;
    if (!shot.isValid()) {
        qInfo().noquote() << QStringLiteral("[Composer] No photo from the camera: ") + shot.error;
        co_return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file extension to tell it from.
    if (!shot.image.save(&buffer, "JPEG", 90)) co_return;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    // The limits are read and checked again here, because slots may have filled up since
    // mayPick().
    tell(attachmentintake::addCameraPhoto(*m_provider, context(), bytes, now, QDir::tempPath()));
}

bool ComposerAttachments::paste() {
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!m_provider || !data) return false;
    // A picture takes precedence over file names, so a clipboard holding both adds only the
    // picture. The answer is true even when the picture was refused with a notice, as the paste
    // has been dealt with.
    if (const auto picture = attachmentintake::clipboardPicture(data)) {
        const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
        tell(attachmentintake::addPastedPicture(*m_provider, context(), *picture, now, QDir::tempPath()));
        return true;
    }
    const QStringList files = attachmentintake::clipboardFiles(data);
    if (files.isEmpty()) return false;
    // Counts as picked, not dropped, so each file that is too large is named in a notice of its
    // own.
    tell(attachmentintake::addFiles(*m_provider, context(), files, attachmentintake::Source::picker));
    return true;
}

void ComposerAttachments::retry(const QString &id) {
    if (!m_provider) return;
    const Context c = context();
    if (!m_provider->retryAttachment(id, c.conversationId, c.spaceId, c.maxFileSize))
        Q_EMIT notice(QStringLiteral("Файл для повтора не найден"));
}

void ComposerAttachments::remove(const QString &id) {
    if (m_provider) m_provider->removeAttachment(id);
}

void ComposerAttachments::edit(const QString &id) {
    // Only one editor is open at a time; a further request is ignored until `closed` resets
    // m_editor.
    if (!m_provider || m_editor) return;
    const std::optional<PendingAttachment> a = m_provider->find(id);
    if (!a || !a->isImage() || AttachmentListModel::isGif(a->mimeType, a->fileName)) return;
    QByteArray bytes;
    // A second edit starts from the result of the first, not from the file on disk.
    if (a->editedBytes) {
        bytes = *a->editedBytes;
    } else {
        QFile file(a->localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            Q_EMIT notice(QStringLiteral("Файл для редактирования не найден"));
            return;
        }
        bytes = file.readAll();
    }
    auto *editor = new ImageEditorModel(m_clock, this);
    if (!editor->load(bytes, a->fileName, a->mimeType)) {
        // Nothing is connected to the editor yet and m_editor is still unset, so it can be deleted
        // at once.
        delete editor;
        Q_EMIT notice(QStringLiteral("Не удалось открыть изображение"));
        return;
    }
    m_editor = editor;
    const QPointer<AttachmentProvider> list = m_provider;
    connect(editor, &ImageEditorModel::completed, this, [this, id, list](const ImageEditorResult &result) {
        // Another conversation by now: its list is gone, and the picture with it.
        if (!list || list != m_provider) return;
        // Taken when the edit completes, so the new bytes go in with the space's limit of that
        // moment.
        const Context c = context();
        list->replaceAttachmentBytes(id, {c.conversationId, c.spaceId, result.bytes, result.fileName, result.mimeType,
                                          result.size.width(), result.size.height(), c.maxFileSize});
    });
    connect(editor, &ImageEditorModel::closed, this, [this, editor] {
        if (m_editor == editor) m_editor = nullptr;
        // This runs inside the editor's own signal, so deleting it directly would destroy the
        // sender while it is still emitting.
        editor->deleteLater();
    });
    Q_EMIT imageEditorRequested(editor);
}

} // namespace vintorra
