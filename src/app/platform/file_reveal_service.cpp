/*
 * Remembers where downloads were saved, drops an entry when a lookup finds its file gone, and
 * turns a failed or throwing reveal into false.
 */
#include "platform/file_reveal_service.h"

#include <QFileInfo>

namespace vintorra {

void FileRevealService::trackDownload(const QString &fileId, const QString &path) { m_downloads.insert(fileId, path); }

std::optional<QString> FileRevealService::getDownloadedPath(const QString &fileId) {
    const auto it = m_downloads.find(fileId);
    if (it == m_downloads.end()) return std::nullopt;
    if (QFileInfo::exists(*it)) return *it;
    m_downloads.erase(it);
    return std::nullopt;
}

QCoro::Task<bool> FileRevealService::revealInFileManager(QString path) {
    if (!QFileInfo::exists(path)) co_return false;
    try {
        // Awaiting inside the try brings exceptions of the platform's part to this handler.
        co_return co_await revealInSystemFileManager(path);
    } catch (...) {
        co_return false;
    }
}

} // namespace vintorra
