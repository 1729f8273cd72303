/*
 * Turns the different ways of asking for the image viewer into one list of pictures and a start
 * index. The other entry points all end in showViewables(), which passes the list to the
 * registered full-screen host together with the viewer's QML address. Their result is false when
 * there is nothing to show or no host is registered.
 */
#include "presentation/widgets/media/image_viewer_screen.h"

#include "presentation/services/full_screen_host.h"
#include "presentation/utils/registered_service.h"
#include "presentation/widgets/messages/timeline_model.h"

namespace vintorra {

namespace {
const QUrl kViewerScreen(QStringLiteral("qrc:/Vintorra/presentation/widgets/media/ImageViewerView.qml"));
}

bool ImageViewerScreen::showViewables(const QList<ViewableImage> &images, int initialIndex) {
    FullScreenHost *host = registeredService<FullScreenHost>();
    if (images.isEmpty() || !host) return false;
    QVariantList maps;
    // The pictures cross into QML as plain maps, the same form show() accepts.
    for (const ViewableImage &image : images) maps << image.toMap();
    host->show(kViewerScreen, {{"images", maps}, {"startIndex", initialIndex}});
    return true;
}

bool ImageViewerScreen::showUrl(const QString &mimeType, const QString &title, const QString &url) {
    if (url.isEmpty()) return false;
    return showViewables({ViewableImage::ofUrl(url, title, mimeType)}, 0);
}

bool ImageViewerScreen::show(const QVariantList &images, int initialIndex) {
    QList<ViewableImage> viewables;
    // Values that do not convert to a picture are left out; if none remain, showViewables()
    // returns false.
    for (const QVariant &value : images)
        if (auto image = ViewableImage::fromMap(value.toMap())) viewables << *image;
    return showViewables(viewables, initialIndex);
}

bool ImageViewerScreen::showFromTimeline(TimelineModel *timeline, const QString &messageId, int imageIndex) {
    if (!timeline) return false;
    QList<const Message *> newestFirst;
    const int rows = timeline->rowCount();
    newestFirst.reserve(rows);
    // Row 0 has to be the newest message, since the gallery is built from a newest-first list. The
    // pointers still belong to the timeline and are used only during this call.
    for (int row = 0; row < rows; ++row) newestFirst << timeline->messageAt(row);
    const imageviewer::Gallery gallery = imageviewer::conversationGallery(newestFirst, messageId, imageIndex);
    return showViewables(gallery.images, gallery.start);
}

} // namespace vintorra
