#pragma once

#include <QQuickImageProvider>
#include <QString>

namespace vintorra {

// Serves "image://viewer/<local path>" to the image viewer's pages: the file decoded through
// `imageviewer::decodeBounded` at the Image's `sourceSize`, never above 2560 pixels on its longer
// side, always off the UI thread. The path travels base64url-encoded, so no part of it is read as
// part of the image URL.
class ViewerImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *kProviderId = "viewer";

    ViewerImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The Image source of a local file; empty for an empty path.
    static QString sourceFor(const QString &path);
    // The path an id stands for; empty for an id that is not one of ours.
    static QString pathOf(const QString &id);
};

} // namespace vintorra
