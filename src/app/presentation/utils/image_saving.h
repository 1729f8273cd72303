#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class FileRevealServiceInterface;
class NetworkImageCache;

// The user's Downloads folder, or Documents when the platform reports none.
QString defaultSaveFolder();

// Copies an image file already on disk into `folder` under a free name with an image extension,
// records the download under `fileId` when one is given, and gives the target path; none on any
// failure. Nothing is retried.
QCoro::Task<std::optional<QString>> saveImageToDevice(QString fileName, QString sourcePath, QString mimeType,
                                                      std::optional<QString> fileId, QString folder,
                                                      FileRevealServiceInterface &reveal);

// Gets the picture's file from the network image cache (downloading it when it is not cached yet)
// and saves it as `saveImageToDevice` does, without a file id. None when either step fails, and
// when `stillWanted` (if given) says no once the picture is there.
QCoro::Task<std::optional<QString>> saveNetworkImageToDevice(QString fileName, QString mimeType, QUrl url,
                                                             QString folder, NetworkImageCache &cache,
                                                             FileRevealServiceInterface &reveal,
                                                             std::function<bool()> stillWanted = {});

// The views' way to save an image: the outcome appears in the window's snack bar, "Сохранено:"
// with the path and the action "Показать" (until dismissed), or "Не удалось сохранить файл" for
// 4 seconds; only while the view that asked still exists.
class ImageSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE void save(const QString &fileName, const QString &sourcePath, const QString &mimeType,
                          const QString &fileId = {});
    // The same for a picture known by its address, fetched through the network image cache.
    Q_INVOKABLE void saveFromNetwork(const QString &fileName, const QString &mimeType, const QString &url);

signals:
    // After the notice: the saved copy's path, empty when saving failed.
    void finished(const QString &savedPath);
};

} // namespace vintorra
