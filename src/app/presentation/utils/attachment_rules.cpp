/*
 * Stateless rules that turn attachment data into what the views show: groups, labels, icons, time
 * texts, slider values and tile sizes. Missing or out-of-range input gets a usable fallback
 * instead of an error. The two seek functions work in milliseconds and belong together as a
 * slider's range and position, and videoTileSize builds on the clamped ratio from
 * videoAspectRatio.
 */
#include "presentation/utils/attachment_rules.h"

#include "core/utils/file_utils.h"
#include "presentation/utils/message_links.h"

#include <algorithm>

namespace vintorra::attachmentrules {

using std::chrono::milliseconds;

// The checks are independent, so an attachment matching two kinds lands in both groups; files
// takes only those matching none. Each group keeps the input order.
AttachmentGroups classify(const QList<FileAttachment> &attachments) {
    AttachmentGroups groups;
    for (const FileAttachment &a : attachments) {
        if (a.isImage()) groups.images << a;
        if (a.isVideo()) groups.videos << a;
        if (a.isAudio()) groups.audio << a;
        if (!a.isImage() && !a.isVideo() && !a.isAudio()) groups.files << a;
    }
    return groups;
}

bool isLinkedMeme(const FileAttachment &attachment) { return attachment.isMeme() && attachment.hasDirectUrl(); }

bool isGif(const FileAttachment &attachment) {
    // Parameters are cut off before comparing: "Image/GIF; q=1" becomes "image/gif".
    const QString type = attachment.mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // Either sign is enough, so a .gif name counts whatever the type says.
    return type == QLatin1StringView("image/gif") || attachment.fileName.toLower().endsWith(QLatin1StringView(".gif"));
}

QString downloadLabel(Kind kind) {
    switch (kind) {
    case Kind::image: return QStringLiteral("Скачать изображение");
    case Kind::video: return QStringLiteral("Скачать видео");
    case Kind::audio: return QStringLiteral("Скачать аудио");
    case Kind::file: break;
    }
    return QStringLiteral("Скачать файл");
}

QString fileIconName(const QString &mimeType) {
    if (mimeType == QLatin1StringView("application/pdf")) return QStringLiteral("picture_as_pdf");
    if (mimeType == QLatin1StringView("text/plain")) return QStringLiteral("description");
    if (mimeType == QLatin1StringView("application/zip")) return QStringLiteral("folder_zip");
    return QStringLiteral("insert_drive_file");
}

QString fileStatusText(FileAttachmentStatus status, bool downloading, std::optional<double> progress, qint64 fileSize) {
    // The upload state outranks a running download.
    if (status == FileAttachmentStatus::uploading) return QStringLiteral("Загружается...");
    if (status == FileAttachmentStatus::failed) return QStringLiteral("Загрузка не завершена");
    if (downloading && progress && *progress > 0) {
        // Clamped, then cut down rather than rounded: 0.999 shows 99%, 1.2 shows 100%. With no
        // progress yet, the size is shown instead.
        const int percent = static_cast<int>(std::clamp(*progress, 0.0, 1.0) * 100);
        return QStringLiteral("Скачивание: %1%").arg(percent);
    }
    return FileUtils::formatFileSize(fileSize);
}

QString audioTimeText(bool active, milliseconds position, milliseconds duration, qint64 fileSize) {
    if (!active) return FileUtils::formatFileSize(fileSize);
    QString text = FileUtils::formatMediaDuration(position);
    // An unknown length is left out rather than shown as zero.
    if (duration > milliseconds::zero()) text += QStringLiteral(" / ") + FileUtils::formatMediaDuration(duration);
    return text;
}

QString videoTimeText(milliseconds position, milliseconds duration) {
    return FileUtils::formatMediaDuration(position) + QStringLiteral(" / ") + FileUtils::formatMediaDuration(duration);
}

double seekMaximum(milliseconds duration) {
    // At least 1, so the slider's range is never empty; seekValue gives 0 for the same durations.
    return duration.count() >= 1 ? static_cast<double>(duration.count()) : 1.0;
}

double seekValue(milliseconds position, milliseconds duration) {
    if (duration.count() < 1) return 0;
    // A position past the end stays within the range: 5000 of 3000 gives 3000.
    return static_cast<double>(std::clamp<qint64>(position.count(), 0, duration.count()));
}

double videoAspectRatio(std::optional<qint64> width, std::optional<qint64> height) {
    if (!width || !height || *width < 1 || *height < 1) return 16.0 / 9.0;
    // Limits extreme shapes: 4000 × 1000 is 4.0 and becomes 2.5.
    return std::clamp(static_cast<double>(*width) / static_cast<double>(*height), 0.5, 2.5);
}

QSizeF videoTileSize(std::optional<qint64> width, std::optional<qint64> height) {
    constexpr double kBox = 320;
    const double ratio = videoAspectRatio(width, height);
    // The longer side fills the box: 1920 × 1080 gives 320 × 180, and 1080 × 1920 gives 180 × 320.
    // The clamped ratio keeps the shorter side at 128 or more.
    return ratio >= 1 ? QSizeF(kBox, kBox / ratio) : QSizeF(kBox * ratio, kBox);
}

QUrl playableMediaUrl(const QString &address) {
    // A refused address gives an empty URL, which callers can test for.
    if (!messagelinks::isFetchableMediaUrl(address)) return {};
    return QUrl(address.trimmed(), QUrl::TolerantMode);
}

} // namespace vintorra::attachmentrules
