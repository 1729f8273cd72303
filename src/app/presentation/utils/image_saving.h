#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class FileRevealServiceInterface;

// The user's Downloads folder, or Documents when the platform reports none.
QString defaultSaveFolder();

// Copies an image file already on disk into `folder` under a free name with an image extension,
// records the download under `fileId` when one is given, and gives the target path; none on any
// failure. Nothing is retried.
QCoro::Task<std::optional<QString>> saveImageToDevice(QString fileName, QString sourcePath, QString mimeType,
                                                      std::optional<QString> fileId, QString folder,
                                                      FileRevealServiceInterface &reveal);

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
};

} // namespace vintorra
