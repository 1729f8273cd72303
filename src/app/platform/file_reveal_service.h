#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// Where downloads were saved (for this run only), and showing a file in the system's file manager.
class FileRevealServiceInterface {
public:
    virtual ~FileRevealServiceInterface() = default;
    virtual void trackDownload(const QString &fileId, const QString &path) = 0;
    // The saved path while the file still exists; a vanished file is forgotten.
    virtual std::optional<QString> getDownloadedPath(const QString &fileId) = 0;
    bool isDownloaded(const QString &fileId) { return getDownloadedPath(fileId).has_value(); }
    // True when the file manager was started with the file selected; false when the file is
    // missing or the start failed. Never throws.
    virtual QCoro::Task<bool> revealInFileManager(QString path) = 0;
};

// Reveals through Explorer ("explorer.exe /select,<path>") on Windows and through the desktop's
// file manager (org.freedesktop.FileManager1 ShowItems, else opening the folder) elsewhere.
class FileRevealService final : public FileRevealServiceInterface {
public:
    void trackDownload(const QString &fileId, const QString &path) override;
    std::optional<QString> getDownloadedPath(const QString &fileId) override;
    QCoro::Task<bool> revealInFileManager(QString path) override;

private:
    QHash<QString, QString> m_downloads;
};

// The platform's part of revealing: the file exists when this is called.
QCoro::Task<bool> revealInSystemFileManager(QString path);

} // namespace vintorra
