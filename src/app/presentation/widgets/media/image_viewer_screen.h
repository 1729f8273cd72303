#pragma once

#include "presentation/widgets/media/viewable_image.h"
#include "presentation/widgets/messages/timeline_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

namespace vintorra {

// Opens the image viewer over the whole window (through the window's `FullScreenHost`), in C++ and
// as `ImageViewer` in QML. The viewer closes itself.
class ImageViewerScreen : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageViewer)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Opens on `initialIndex` (kept within the list); an empty list opens nothing (false).
    static bool showViewables(const QList<ViewableImage> &images, int initialIndex);
    // One picture by its address: a meme of a message.
    static bool showUrl(const QString &mimeType, const QString &title, const QString &url);

    // QML: a list of `ViewableImage` maps.
    Q_INVOKABLE bool show(const QVariantList &images, int initialIndex);
    Q_INVOKABLE bool showAddress(const QString &mimeType, const QString &title, const QString &url) {
        return showUrl(mimeType, title, url);
    }
    // A picture of a timeline's message: pages through every picture of the timeline (its loaded
    // messages), starting at the `imageIndex`-th picture of message `messageId`.
    Q_INVOKABLE bool showFromTimeline(vintorra::TimelineModel *timeline, const QString &messageId, int imageIndex);
};

} // namespace vintorra
