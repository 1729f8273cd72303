/*
 * Runs the save of one attachment and reports its progress and outcome. save marks the state busy
 * and starts run, which copies the file, restores the state and then shows the message. canSave is
 * false while `m_downloading` is set, so a second save cannot start on the same object. The
 * services are held as plain pointers and must outlive a running copy, while the saver itself may
 * go at any time.
 */
#include "presentation/widgets/messages/attachment_saver.h"

#include "core/utils/task.h"
#include "platform/file_reveal_service.h"
#include "presentation/services/attachment_files.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/registered_service.h"
#include "presentation/utils/attachment_saving.h"
#include "presentation/utils/image_saving.h"

#include <QPointer>

namespace vintorra {

AttachmentSaver::AttachmentSaver(QObject *parent)
    : AttachmentSaver(registeredService<AttachmentFiles>(), registeredService<FileRevealServiceInterface>(),
                      registeredService<SnackBarService>(), {}, parent) {}

AttachmentSaver::AttachmentSaver(AttachmentFiles *files, FileRevealServiceInterface *reveal, SnackBarService *snackBar,
                                 QString folder, QObject *parent)
    : QObject(parent), m_files(files), m_reveal(reveal), m_snackBar(snackBar), m_folder(std::move(folder)) {}

// Looks up the remembered copy for the new id, so the path of the previous file is never kept.
void AttachmentSaver::setFileId(const QString &fileId) {
    if (fileId == m_fileId) return;
    m_fileId = fileId;
    // A copy saved earlier in this run, while it still exists.
    m_savedPath = m_reveal ? m_reveal->getDownloadedPath(fileId).value_or(QString()) : QString();
    Q_EMIT changed();
}

void AttachmentSaver::save() {
    if (!canSave() || !m_reveal) return;
    m_downloading = true;
    m_progress = 0;
    Q_EMIT changed();
    spawn(run(), "AttachmentSaver.save");
}

QCoro::Task<> AttachmentSaver::run() {
    // The pointer becomes null when the saver is destroyed, so both the progress callback and the
    // code after the wait test it before touching members.
    QPointer<AttachmentSaver> self(this);
    // What the copy needs outlives the view: closing the conversation does not stop a save.
    AttachmentFiles &files = *m_files;
    FileRevealServiceInterface &reveal = *m_reveal;
    SnackBarService *snackBar = m_snackBar;
    const QString folder = m_folder.isEmpty() ? defaultSaveFolder() : m_folder;
    AttachmentFiles::Progress onProgress = [self](double fraction) {
        if (!self) return;
        self->m_progress = fraction;
        Q_EMIT self->changed();
    };
    std::optional<QString> saved;
    // An exception leaves `saved` empty and is treated like a failed copy. If it escaped, the
    // reset below would be skipped and `m_downloading` would keep canSave false.
    try {
        auto saving = saveAttachmentCopy(files, reveal, m_fileId, m_fileSize, m_fileName, folder, std::move(onProgress));
        saved = co_await saving;
    } catch (...) {
    }
    if (!self) co_return;
    m_downloading = false;
    m_progress = -1;
    if (saved) m_savedPath = *saved;
    Q_EMIT changed();
    if (!snackBar) co_return;
    if (!saved) {
        snackBar->showMessage(QStringLiteral("Не удалось скачать файл"), 4s, {}, {}, true);
        co_return;
    }
    const QString path = *saved;
    FileRevealServiceInterface *revealing = &reveal;
    // The action captures the service and the path but not the saver, so "Показать" still works
    // after the view has closed.
    snackBar->showMessage(QStringLiteral("Сохранено: ") + path, Millis{0}, QStringLiteral("Показать"), [revealing, path] {
        // The inner lambda captures nothing and takes parameters instead: they are copied into the
        // coroutine's frame, whereas captures would die with the temporary lambda at its first
        // suspension.
        spawn([](FileRevealServiceInterface &r, QString p) -> QCoro::Task<> { co_await r.revealInFileManager(p); }(*revealing, path),
              "AttachmentSaver.reveal");
    });
}

void AttachmentSaver::reveal() {
    if (!m_reveal || m_savedPath.isEmpty()) return;
    spawn([](FileRevealServiceInterface &r, QString p) -> QCoro::Task<> { co_await r.revealInFileManager(p); }(*m_reveal, m_savedPath),
          "AttachmentSaver.reveal");
}

} // namespace vintorra
