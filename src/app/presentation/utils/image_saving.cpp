/*
 * Saves pictures from disk or from the network and tells the user how it went. The network path
 * fetches the file through the cache and then joins the disk path, and both answer failure with an
 * empty optional instead of an exception. ImageSaver starts the work as detached tasks that hold
 * the view through a QPointer, so the view may disappear while a task is suspended; the snack bar
 * and the finished signal follow only if it is still there.
 */
#include "presentation/utils/image_saving.h"

#include "core/di/service_locator.h"
#include "core/utils/file_naming.h"
#include "core/utils/task.h"
#include "platform/file_reveal_service.h"
#include "presentation/services/network_image_cache.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/utils/file_copy.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace vintorra {

// The result is empty when neither location is known; saveImageToDevice then answers none.
QString defaultSaveFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QCoro::Task<std::optional<QString>> saveImageToDevice(QString fileName, QString sourcePath, QString mimeType,
                                                      std::optional<QString> fileId, QString folder,
                                                      FileRevealServiceInterface &reveal) {
    // Exceptions from any step inside become an empty result, so callers have a single form of
    // failure to handle.
    try {
        // The extension is settled before the free name is looked for, so the name tested for
        // being free is the one written.
        const QString name = ensureImageExtension(fileName, mimeType);
        if (folder.isEmpty() || !QDir().mkpath(folder)) co_return std::nullopt;
        const QString target = co_await resolveTargetFile(folder, name);
        // Off the UI thread: the window stays responsive while a large picture is copied.
        auto copying = copyFileOffThread(sourcePath, target);
        const bool copied = co_await copying;
        if (!copied) co_return std::nullopt;
        if (fileId) reveal.trackDownload(*fileId, target);
        co_return target;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> saveNetworkImageToDevice(QString fileName, QString mimeType, QUrl url,
                                                             QString folder, NetworkImageCache &cache,
                                                             FileRevealServiceInterface &reveal,
                                                             std::function<bool()> stillWanted) {
    QString source;
    try {
        auto fetching = cache.localFile(url);
        source = co_await fetching;
    } catch (...) {
        co_return std::nullopt;
    }
    // Asked after the fetch, which can be the long wait, and before anything is written to the
    // folder. It is not asked again once the copy starts.
    if (stillWanted && !stillWanted()) co_return std::nullopt;
    // Without an id the save skips trackDownload, so a network picture is not recorded as a
    // download.
    const std::optional<QString> noFileId;
    auto saving = saveImageToDevice(fileName, source, mimeType, noFileId, folder, reveal);
    co_return co_await saving;
}

namespace {

// The outcome in the window's snack bar.
void reportSaved(const std::optional<QString> &saved) {
    auto &snackBar = getIt<SnackBarService>();
    if (!saved) {
        snackBar.showMessage(QStringLiteral("Не удалось сохранить файл"), 4s);
        return;
    }
    auto &reveal = getIt<FileRevealServiceInterface>();
    // The action can run long after this function has returned, so it keeps its own copy of the
    // path instead of a reference to `saved`.
    const QString path = *saved;
    snackBar.showMessage(QStringLiteral("Сохранено: ") + path, Millis{0}, QStringLiteral("Показать"),
                         [&reveal, path] { spawn([](FileRevealServiceInterface &r, QString p) -> QCoro::Task<> {
                                                     // This coroutine captures nothing and takes its
                                                     // values as parameters: parameters are kept in the
                                                     // coroutine frame, whereas captures would be gone
                                                     // with the temporary lambda once the coroutine
                                                     // suspends.
                                                     co_await r.revealInFileManager(p);
                                                 }(reveal, path),
                                                 "revealInFileManager"); });
}

QCoro::Task<> saveAndReport(QPointer<ImageSaver> view, QString fileName, QString sourcePath, QString mimeType,
                            std::optional<QString> fileId) {
    auto &reveal = getIt<FileRevealServiceInterface>();
    const QString folder = defaultSaveFolder();
    auto saving = saveImageToDevice(fileName, sourcePath, mimeType, fileId, folder, reveal);
    const auto saved = co_await saving;
    // The view may have been destroyed during the await. The file stays saved in that case; only
    // the notice and the signal are dropped.
    if (!view) co_return;
    reportSaved(saved);
    // Emitted last, since a handler may destroy the view and nothing after this touches it.
    Q_EMIT view->finished(saved.value_or(QString()));
}

QCoro::Task<> saveNetworkAndReport(QPointer<ImageSaver> view, QString fileName, QString mimeType, QUrl url) {
    auto &reveal = getIt<FileRevealServiceInterface>();
    auto &cache = getIt<NetworkImageCache>();
    const QString folder = defaultSaveFolder();
    // Captures the QPointer by value, so the check reads null once the view is destroyed and keeps
    // nothing alive.
    std::function<bool()> stillShown = [view] { return !view.isNull(); };
    auto saving = saveNetworkImageToDevice(fileName, mimeType, url, folder, cache, reveal, stillShown);
    const auto saved = co_await saving;
    // Needed besides `stillShown`, because the view can also go away during the copy, after that
    // check has passed.
    if (!view) co_return;
    reportSaved(saved);
    Q_EMIT view->finished(saved.value_or(QString()));
}

} // namespace

void ImageSaver::save(const QString &fileName, const QString &sourcePath, const QString &mimeType,
                      const QString &fileId) {
    // An empty id from QML becomes no id, so the save is not recorded under an empty key.
    spawn(saveAndReport(this, fileName, sourcePath, mimeType,
                        fileId.isEmpty() ? std::nullopt : std::optional<QString>(fileId)),
          "ImageSaver.save");
}

void ImageSaver::saveFromNetwork(const QString &fileName, const QString &mimeType, const QString &url) {
    // `this` becomes a QPointer and the strings are copied into the task, so nothing here depends
    // on the caller's arguments after the call returns.
    spawn(saveNetworkAndReport(this, fileName, mimeType, QUrl(url)), "ImageSaver.saveFromNetwork");
}

} // namespace vintorra
