#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace vintorra {

// Texts of file sizes, download progress and media durations. 1 KB is 1,024 bytes.
class FileUtils {
public:
    // "1023 B", "1.5 KB", "2.0 MB", "1.0 GB".
    static QString formatFileSize(qint64 bytes);
    // "512 Б", "2 КБ" (whole kilobytes), "1.5 МБ"; no unit above megabytes ("1024.0 МБ").
    static QString formatFileSizeRu(qint64 bytes);
    // "2.0 МБ", or "2.0 МБ / 4.0 МБ" when the total is known.
    static QString formatDownloadProgress(qint64 received, std::optional<qint64> total = std::nullopt);
    // "04:07", from one hour on "1:02:03". A negative duration shows as zero.
    static QString formatMediaDuration(std::chrono::milliseconds duration);
};

} // namespace vintorra
