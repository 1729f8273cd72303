#include "presentation/utils/image_saving.h"

#include "core/di/service_locator.h"
#include "core/utils/file_naming.h"
#include "core/utils/task.h"
#include "platform/file_reveal_service.h"
#include "presentation/services/snack_bar_service.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>

namespace vintorra {

QString defaultSaveFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QCoro::Task<std::optional<QString>> saveImageToDevice(QString fileName, QString sourcePath, QString mimeType,
                                                      std::optional<QString> fileId, QString folder,
                                                      FileRevealServiceInterface &reveal) {
    try {
        const QString name = ensureImageExtension(fileName, mimeType);
        if (folder.isEmpty() || !QDir().mkpath(folder)) co_return std::nullopt;
        const QString target = co_await resolveTargetFile(folder, name);
        if (!QFile::copy(sourcePath, target)) co_return std::nullopt;
        if (fileId) reveal.trackDownload(*fileId, target);
        co_return target;
    } catch (...) {
        co_return std::nullopt;
    }
}

namespace {

QCoro::Task<> saveAndReport(QPointer<ImageSaver> view, QString fileName, QString sourcePath, QString mimeType,
                            std::optional<QString> fileId) {
    auto &reveal = getIt<FileRevealServiceInterface>();
    const auto saved = co_await saveImageToDevice(fileName, sourcePath, mimeType, fileId, defaultSaveFolder(), reveal);
    if (!view) co_return;
    auto &snackBar = getIt<SnackBarService>();
    if (!saved) {
        snackBar.showMessage(QStringLiteral("Не удалось сохранить файл"), 4s);
        co_return;
    }
    const QString path = *saved;
    snackBar.showMessage(QStringLiteral("Сохранено: ") + path, Millis{0}, QStringLiteral("Показать"),
                         [&reveal, path] { spawn([](FileRevealServiceInterface &r, QString p) -> QCoro::Task<> {
                                                     co_await r.revealInFileManager(p);
                                                 }(reveal, path),
                                                 "revealInFileManager"); });
}

} // namespace

void ImageSaver::save(const QString &fileName, const QString &sourcePath, const QString &mimeType,
                      const QString &fileId) {
    spawn(saveAndReport(this, fileName, sourcePath, mimeType,
                        fileId.isEmpty() ? std::nullopt : std::optional<QString>(fileId)),
          "ImageSaver.save");
}

} // namespace vintorra
