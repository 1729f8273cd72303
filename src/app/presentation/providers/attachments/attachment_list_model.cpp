/*
 * Turns pending attachments into the values that the strip's tiles read by role. data finds the
 * row and works out its value on the spot, mostly through the static helpers, while changedRoles
 * compares two states of a row and names the roles to refresh. A new role therefore needs its
 * place in the enum, data, roleNames and changedRoles.
 */
#include "presentation/providers/attachments/attachment_list_model.h"

#include "core/utils/file_utils.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace vintorra {

QString AttachmentListModel::statusName(AttachmentUploadStatus status) {
    switch (status) {
    case AttachmentUploadStatus::reserving: return QStringLiteral("reserving");
    case AttachmentUploadStatus::uploading: return QStringLiteral("uploading");
    case AttachmentUploadStatus::uploaded: return QStringLiteral("uploaded");
    case AttachmentUploadStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators; leaving out a default lets compilers warn
    // when an enumerator has no case.
    return {};
}

// Types are compared case-sensitively, whole or by prefix; whatever matches nothing, such as
// application/json, gets "file".
QString AttachmentListModel::iconFor(const QString &mimeType) {
    if (mimeType == QLatin1String("application/pdf")) return QStringLiteral("pdf");
    if (mimeType.startsWith(QLatin1String("text/"))) return QStringLiteral("document");
    if (mimeType == QLatin1String("application/zip") || mimeType == QLatin1String("application/gzip") ||
        mimeType == QLatin1String("application/x-7z-compressed") || mimeType == QLatin1String("application/x-tar"))
        return QStringLiteral("archive");
    if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
    if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("video");
    if (mimeType.startsWith(QLatin1String("audio/"))) return QStringLiteral("audio");
    return QStringLiteral("file");
}

// The ratio is clamped first, then the width. 1600x900 gives 1.78 * 80, cut to 142; 4000x1000 is
// held at 2.75 and gives 220; 1000x4000 is held at 0.75, which would be 60, and is raised to 72. A
// missing or non-positive side counts as square: 80.
int AttachmentListModel::imageTileWidth(std::optional<int> width, std::optional<int> height) {
    const double ratio = width && height && *width >= 1 && *height >= 1 ? double(*width) / double(*height) : 1.0;
    return int(std::clamp(std::clamp(ratio, 0.75, 2.75) * 80.0, 72.0, 220.0));
}

// The tile's real shape comes from the clamped, whole-number width, so it can differ from the
// picture's. 1600x900 has a tile of 142/80 = 1.775 against 1.778, a tiny mismatch that gives
// "nudge". 4000x1000 has 2.75 against 4, or 1.45, so "cover"; 1000x4000 has 0.9 against 0.25, or
// 3.6, so "contain". An unknown size matches exactly and covers.
AttachmentListModel::PictureFit AttachmentListModel::pictureFit(std::optional<int> width, std::optional<int> height) {
    const double box = imageTileWidth(width, height) / 80.0;
    const double image = width && height && *width >= 1 && *height >= 1 ? double(*width) / double(*height) : 1.0;
    const double mismatch = std::max(box / image, image / box);
    if (mismatch > 1.0 && mismatch <= 1.12) return {QStringLiteral("nudge"), mismatch};
    if (mismatch > 2.0) return {QStringLiteral("contain"), 1.0};
    return {QStringLiteral("cover"), 1.0};
}

// Either sign is enough: the type without its parameters, in any case, or the .gif ending of the
// name.
bool AttachmentListModel::isGif(const QString &mimeType, const QString &fileName) {
    return mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower() == QLatin1String("image/gif") ||
           fileName.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

// Gives a null image without edited bytes or when they can't be decoded.
QImage AttachmentListModel::editedPreview(const PendingAttachment &a) {
    if (!a.editedBytes) return {};
    QBuffer buffer;
    buffer.setData(*a.editedBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    const QSize box(imageTileWidth(a.width, a.height) * 2, 160);
    // Scaling while decoding spares a full-size image in memory. Expanding keeps the shape and
    // fills the box: 4000x3000 has a 212x160 box and becomes 213x160. boundedTo stops enlarging:
    // 1000x100 would grow to 1600x160 to fill its 440x160 box, so it stays 1000x100. An unknown
    // size is decoded as it is.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding).boundedTo(full));
    return reader.read();
}

QVariant AttachmentListModel::data(const QModelIndex &index, int role) const {
    const PendingAttachment *a = rowAt(index);
    if (!a) return {};
    switch (role) {
    case AttachmentIdRole: return a->id;
    case FileNameRole: return a->fileName;
    case MimeTypeRole: return a->mimeType;
    case IsImageRole: return a->isImage();
    case SizeTextRole: return FileUtils::formatFileSize(a->fileSize);
    case StatusRole: return statusName(a->status);
    case ProgressRole: return a->progress;
    case ErrorTextRole: return a->error.value_or(QString());
    case PreviewUrlRole: return a->isImage() ? QUrl::fromLocalFile(a->localPath) : QUrl();
    case IconRole: return iconFor(a->mimeType);
    case TileWidthRole: return a->isImage() ? imageTileWidth(a->width, a->height) : 160;
    case IsGifRole: return isGif(a->mimeType, a->fileName);
    case IsEditedRole: return a->editedBytes.has_value();
    // Nothing is cached here: each read of this role decodes the bytes again.
    case EditedPreviewRole: return editedPreview(*a);
    case FitRole: return pictureFit(a->width, a->height).mode;
    case FitScaleRole: return pictureFit(a->width, a->height).scale;
    default: return {};
    }
}

QHash<int, QByteArray> AttachmentListModel::roleNames() const {
    return {{AttachmentIdRole, "attachmentId"}, {FileNameRole, "fileName"},   {MimeTypeRole, "mimeType"},
            {IsImageRole, "isImage"},           {SizeTextRole, "sizeText"},   {StatusRole, "status"},
            {ProgressRole, "progress"},         {ErrorTextRole, "errorText"}, {PreviewUrlRole, "previewUrl"},
            {IconRole, "icon"},
            {TileWidthRole, "tileWidth"},       {IsGifRole, "isGif"},         {IsEditedRole, "isEdited"},
            {EditedPreviewRole, "editedPreview"}, {FitRole, "fit"}, {FitScaleRole, "fitScale"}};
}

// One field can feed several roles: a new file name also names IsGifRole, because isGif looks at
// the ending. A role can be listed twice, for example IsGifRole when both name and type change.
QList<int> AttachmentListModel::changedRoles(const PendingAttachment &before, const PendingAttachment &after) const {
    QList<int> roles;
    if (before.status != after.status) roles << StatusRole;
    if (before.progress != after.progress) roles << ProgressRole;
    if (before.error != after.error) roles << ErrorTextRole;
    if (before.fileName != after.fileName) roles << FileNameRole << IsGifRole;
    if (before.fileSize != after.fileSize) roles << SizeTextRole;
    if (before.mimeType != after.mimeType) roles << MimeTypeRole << IsImageRole << IconRole << PreviewUrlRole << IsGifRole;
    if (before.localPath != after.localPath) roles << PreviewUrlRole;
    if (before.width != after.width || before.height != after.height) roles << TileWidthRole << FitRole << FitScaleRole;
    if (before.editedBytes != after.editedBytes) roles << IsEditedRole << EditedPreviewRole;
    return roles;
}

} // namespace vintorra
