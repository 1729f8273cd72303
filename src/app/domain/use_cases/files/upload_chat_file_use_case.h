#pragma once

#include "core/exceptions/result.h"
#include "core/utils/clock.h"
#include "domain/entities/upload_source.h"
#include "domain/repositories/file_repository.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vintorra {

// One chat file through the three upload steps: size check, reservation (the file type follows the
// MIME type), the PUT and the confirmation. A PUT that fails on the network (the bytes may or may not
// have arrived) is sent again to the same reserved address a few times, so a connection that drops
// mid-upload ends with the one reserved file confirmed rather than a second one.
class UploadChatFileUseCase {
public:
    // The largest chat file; a limit of 0 or less (or none) means this one.
    static constexpr qint64 kMaxFileBytes = 100LL * 1024 * 1024;
    // Waits before the PUT is sent again after a network failure.
    static constexpr std::array<Millis, 4> kTransferRetryDelays{2s, 4s, 8s, 16s};

    struct Request {
        QString conversationId;
        std::optional<QString> spaceId;
        UploadSource source;
        QString fileName;
        std::optional<qint64> maxFileSize;
        QString mimeType;
    };
    struct Callbacks {
        std::function<void(const QString &fileId, const QString &kind)> onReserved;  // required
        std::function<QCoro::Task<>()> beforeUpload;                                 // required, awaited
        FileRepository::Progress onProgress;
        std::function<void()> onTransferred;  // the bytes reached storage; the confirmation follows
    };

    UploadChatFileUseCase(FileRepository &repository, Clock &clock) : m_repository(repository), m_clock(clock) {}

    QCoro::Task<Result<QString>> execute(Request request, Callbacks callbacks);

    static QString fileTypeFromMime(const QString &mimeType);
    static QString attachmentTypeFromMime(const QString &mimeType);
    // The limit in force: the given one when above 0 and below the cap, else the cap.
    static qint64 effectiveLimit(std::optional<qint64> maxFileSize);
    // "Размер файла не может превышать <limit>" when the size is above the limit in force.
    static std::optional<QString> sizeError(qint64 size, std::optional<qint64> maxFileSize);

private:
    FileRepository &m_repository;
    Clock &m_clock;
};

} // namespace vintorra
