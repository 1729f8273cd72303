#pragma once

#include <QObject>
#include <QSizeF>
#include <QVariantList>
#include <qqmlintegration.h>

namespace vintorra {

// The attachment rules as QML reads them (`AttachmentRules`): the views hand over the attachment
// maps of the timeline and get geometry and texts back, so no rule lives in a view.
class AttachmentViewRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AttachmentRules)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The image grid for the image maps and the width offered (0 or less: unbounded):
    // {width, fit, rows: [{height, cells: [{index, width}]}]}, `index` naming the image in `images`.
    Q_INVOKABLE QVariantMap imageGrid(const QVariantList &images, double offeredWidth) const;
    Q_INVOKABLE QString fileIconName(const QString &mimeType) const;
    // `progress` below 0: none known.
    Q_INVOKABLE QString fileStatusText(const QString &status, bool downloading, double progress, qint64 fileSize) const;
    Q_INVOKABLE QSizeF videoTileSize(const QVariant &width, const QVariant &height) const;
    Q_INVOKABLE QString videoTimeText(double positionMs, double durationMs) const;
    Q_INVOKABLE double seekMaximum(double durationMs) const;
    Q_INVOKABLE double seekValue(double positionMs, double durationMs) const;
    // "image", "video", "audio" or "file".
    Q_INVOKABLE QString downloadLabel(const QString &kind) const;
};

} // namespace vintorra
