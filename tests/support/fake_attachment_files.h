#pragma once

#include "presentation/services/attachment_files.h"

#include <QHash>
#include <QStringList>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <optional>
#include <stdexcept>

namespace vintorra::testing {

// The file service as the attachment views see it: addresses and local copies set by the test,
// progress reported as the test says, answers held until the test releases them, failures on
// demand; every request recorded ("url <id>", "fresh url <id>", "local <id>").
class FakeAttachmentFiles : public AttachmentFiles {
public:
    QHash<QString, QString> urls;
    QHash<QString, QStringList> freshUrls;
    QHash<QString, QString> paths;
    QList<double> progressSteps{0.5, 1.0};
    QStringList calls;
    bool hold = false;

    QCoro::Task<QString> downloadUrl(QString fileId) override {
        calls << QStringLiteral("url ") + fileId;
        co_await held();
        if (!urls.contains(fileId)) throw std::runtime_error("no download address");
        co_return urls.value(fileId);
    }
    // A fresh address: the next of `freshUrls` for that file when the test lists any, else as above.
    QCoro::Task<QString> freshDownloadUrl(QString fileId) override {
        calls << QStringLiteral("fresh url ") + fileId;
        co_await held();
        if (!freshUrls.value(fileId).isEmpty()) co_return freshUrls[fileId].takeFirst();
        if (!urls.contains(fileId)) throw std::runtime_error("no download address");
        co_return urls.value(fileId);
    }
    QCoro::Task<QString> localFilePath(QString fileId, qint64, Progress onProgress) override {
        calls << QStringLiteral("local ") + fileId;
        co_await held();
        if (!paths.contains(fileId)) throw std::runtime_error("download failed");
        if (onProgress)
            for (double step : progressSteps) onProgress(step);
        co_return paths.value(fileId);
    }
    // Answers every held request.
    void release() {
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto &c : waiting) c.complete(true);
    }
    int heldCount() const { return static_cast<int>(m_waiting.size()); }

private:
    QCoro::Task<> held() {
        if (!hold) co_return;
        Completer<bool> gate;
        m_waiting << gate;
        co_await gate.wait();
    }
    QList<Completer<bool>> m_waiting;
};

} // namespace vintorra::testing
