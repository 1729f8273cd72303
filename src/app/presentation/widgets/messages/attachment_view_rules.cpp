/*
 * Adapts the attachment rules to what QML can pass and receive. Arguments arrive as maps, strings
 * and doubles, where a missing value is a null, a negative number or an unknown name; the helpers
 * turn these into optionals, enums and milliseconds before calling the shared rules. Results go
 * back as plain values, maps or lists. No state is kept between calls.
 */
#include "presentation/widgets/messages/attachment_view_rules.h"

#include "presentation/utils/attachment_rules.h"
#include "presentation/widgets/messages/image_grid_layout.h"

#include <QJsonObject>

namespace vintorra {

namespace {

using std::chrono::milliseconds;

// The fraction is dropped, so 1999.9 becomes 1999 ms.
milliseconds ms(double value) { return milliseconds(static_cast<qint64>(value)); }

// An undefined or null value, or text that is not a number, gives nullopt, so an unknown size is
// not mistaken for 0. A fraction is cut: 150.7 becomes 150.
std::optional<qint64> dimension(const QVariant &value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok) return std::nullopt;
    return static_cast<qint64>(number);
}

FileAttachmentStatus statusFrom(const QString &name) {
    if (name == QLatin1StringView("uploading")) return FileAttachmentStatus::uploading;
    if (name == QLatin1StringView("failed")) return FileAttachmentStatus::failed;
    // Any other name, the empty one included, counts as ready.
    return FileAttachmentStatus::ready;
}

} // namespace

QVariantMap AttachmentViewRules::imageGrid(const QVariantList &images, double offeredWidth) const {
    QList<FileAttachment> attachments;
    attachments.reserve(images.size());
    for (const QVariant &image : images) attachments << FileAttachment::fromJson(QJsonObject::fromVariantMap(image.toMap()));
    // A width of 0 or less means none was offered, and gridWidth then gets nullopt.
    const double width = imagegrid::gridWidth(offeredWidth > 0 ? std::optional<double>(offeredWidth) : std::nullopt);
    QVariantList rows;
    double widest = 0;
    int index = 0;
    for (const imagegrid::ImageLayoutRow &row : imagegrid::buildAdaptiveImageRows(attachments, width)) {
        QVariantList cells;
        // The index runs on across rows, so rows of 2 and 3 cells get 0, 1 and then 2, 3, 4. It
        // matches a position in `images` as long as the layout keeps their order.
        for (const imagegrid::ImageLayoutCell &cell : row.cells) cells << QVariantMap{{"index", index++}, {"width", cell.width}};
        rows << QVariantMap{{"height", row.height}, {"cells", cells}};
        widest = std::max(widest, row.totalWidth());
    }
    // The reported width is that of the widest row rather than the width offered, and it is 0 when
    // there are no rows.
    return {{"width", widest}, {"fit", imagegrid::cellFit(attachments)}, {"rows", rows}};
}

QString AttachmentViewRules::fileIconName(const QString &mimeType) const { return attachmentrules::fileIconName(mimeType); }

QString AttachmentViewRules::fileStatusText(const QString &status, bool downloading, double progress, qint64 fileSize) const {
    // A negative progress, such as the -1 AttachmentSaver holds when idle, means unknown, while 0
    // is passed on as a real value.
    return attachmentrules::fileStatusText(statusFrom(status), downloading,
                                           progress >= 0 ? std::optional<double>(progress) : std::nullopt, fileSize);
}

QSizeF AttachmentViewRules::videoTileSize(const QVariant &width, const QVariant &height) const {
    return attachmentrules::videoTileSize(dimension(width), dimension(height));
}

QString AttachmentViewRules::videoTimeText(double positionMs, double durationMs) const {
    return attachmentrules::videoTimeText(ms(positionMs), ms(durationMs));
}

double AttachmentViewRules::seekMaximum(double durationMs) const { return attachmentrules::seekMaximum(ms(durationMs)); }

double AttachmentViewRules::seekValue(double positionMs, double durationMs) const {
    return attachmentrules::seekValue(ms(positionMs), ms(durationMs));
}

QString AttachmentViewRules::downloadLabel(const QString &kind) const {
    using attachmentrules::Kind;
    if (kind == QLatin1StringView("image")) return attachmentrules::downloadLabel(Kind::image);
    if (kind == QLatin1StringView("video")) return attachmentrules::downloadLabel(Kind::video);
    if (kind == QLatin1StringView("audio")) return attachmentrules::downloadLabel(Kind::audio);
    // An unrecognised kind gets the label of a plain file.
    return attachmentrules::downloadLabel(Kind::file);
}

} // namespace vintorra
