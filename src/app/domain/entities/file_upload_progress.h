#pragma once

#include <QString>

#include <optional>

namespace vintorra {

// One event of a chat upload's progress: the reservation (file id and kind, 0.0), fractions of the
// bytes handed to the PUT, then done (1.0) or failed with a short error text.
struct FileUploadProgress {
    std::optional<QString> fileId;
    std::optional<QString> fileType;  // "image", "video", "audio" or "document"
    double progress = 0.0;
    bool done = false;
    bool failed = false;
    std::optional<QString> error;
};

} // namespace vintorra
