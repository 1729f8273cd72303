#pragma once

#include "platform/file_reveal_service.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace vintorra::testing {

// Remembers saved copies as the real service does (forgotten once the file is gone) and records
// what it was asked to show instead of starting a file manager.
class FakeFileReveal final : public FileRevealServiceInterface {
public:
    QHash<QString, QString> tracked;
    QStringList revealed;

    void trackDownload(const QString &fileId, const QString &path) override { tracked.insert(fileId, path); }
    std::optional<QString> getDownloadedPath(const QString &fileId) override {
        const auto it = tracked.constFind(fileId);
        if (it == tracked.constEnd() || !QFileInfo::exists(*it)) return std::nullopt;
        return *it;
    }
    QCoro::Task<bool> revealInFileManager(QString path) override {
        revealed << path;
        co_return true;
    }
};

} // namespace vintorra::testing
