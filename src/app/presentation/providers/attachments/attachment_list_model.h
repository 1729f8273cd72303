#pragma once

#include "domain/entities/pending_attachment.h"
#include "presentation/utils/keyed_list_model.h"

#include <QImage>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

// The composer's pending attachments as the strip shows them, changed row by row.
class AttachmentListModel : public KeyedListModel<PendingAttachment> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by AttachmentProvider")
public:
    enum Role {
        AttachmentIdRole = Qt::UserRole + 1,
        FileNameRole,
        MimeTypeRole,
        IsImageRole,
        SizeTextRole,
        StatusRole,  // "reserving", "uploading", "uploaded", "failed"
        ProgressRole,
        ErrorTextRole,
        PreviewUrlRole,  // the picture's file, for images
        IconRole,        // "pdf", "document", "archive", "video", "audio", "image", "file"
        TileWidthRole,   // images: by their shape; files: 160
        IsGifRole,
        IsEditedRole,       // the picture was replaced from the image editor
        EditedPreviewRole,  // then: the edited picture, decoded for the tile (a QImage)
        FitRole,            // how a picture fills its tile: "cover", "contain" or "nudge"
        FitScaleRole,       // for "nudge": how much the fitted picture is enlarged
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setAttachments(QList<PendingAttachment> rows) { applyRows(std::move(rows)); }

    static QString statusName(AttachmentUploadStatus status);
    static QString iconFor(const QString &mimeType);
    // The strip's tiles are 80 high; a picture's tile follows its shape (ratio kept within 0.75 …
    // 2.75, width within 72 … 220; square when the size is unknown).
    static int imageTileWidth(std::optional<int> width, std::optional<int> height);
    // How a picture fills its tile, by how far its shape is from the tile's (the larger of the two
    // ratios of the aspects): a near fit (at most 1.12) is fitted and enlarged by that much about its
    // centre, a slight crop; a far one (above 2) is letter-boxed; anything else covers the tile.
    struct PictureFit {
        QString mode;  // "cover", "contain", "nudge"
        double scale = 1.0;
        bool operator==(const PictureFit &) const = default;
    };
    static PictureFit pictureFit(std::optional<int> width, std::optional<int> height);
    static bool isGif(const QString &mimeType, const QString &fileName);
    // Edited bytes decoded for a tile 80 high: twice the tile's width by 160 at most.
    static QImage editedPreview(const PendingAttachment &a);

protected:
    QList<int> changedRoles(const PendingAttachment &before, const PendingAttachment &after) const override;
};

} // namespace vintorra
