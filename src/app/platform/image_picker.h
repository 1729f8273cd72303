#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vintorra {

// The desktop side of "pick a picture": the view shows the platform's file-open dialog for
// pictures; this reads the chosen file and scales it to fit 1024 × 1024 (never up), as PNG so a
// transparent picture stays transparent. Fails with the reason as text.
class ImagePicker {
public:
    static constexpr int kMaxDimension = 1024;

    struct Picked {
        std::optional<QByteArray> bytes;
        QString error;  // set when no bytes
    };
    static Picked read(const QUrl &fileUrl);
};

} // namespace vintorra
