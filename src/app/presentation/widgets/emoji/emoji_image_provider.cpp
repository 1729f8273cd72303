#include "presentation/widgets/emoji/emoji_image_provider.h"

#include "presentation/utils/emoji_text.h"

#include <QCache>
#include <QFont>
#include <QMutex>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vintorra {

namespace {
// Pictures far larger than a cell are never asked for; this keeps a wrong size from allocating much.
constexpr int kMaxSide = 512;
// Inside text the glyph fills its square as the font fills a line.
constexpr double kInTextGlyphShare = 0.94;
// Screens of more than this many device pixels to one get pictures of this many: each picture in a
// view is a texture of its own.
constexpr double kInTextMaxPixelRatio = 4;
// The colour emoji font's advance, in ems.
constexpr double kInTextAdvance = 1.25;

// "<pixels>/<code points>" of a picture inside text: the side in pixels and the emoji; none when
// malformed.
std::optional<std::pair<int, QString>> inTextPicture(const QString &id) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 1 || slash > 3) return std::nullopt;
    bool number = false;
    const int side = id.left(slash).toInt(&number);
    if (!number || side < 1 || side > kMaxSide) return std::nullopt;
    const QString emoji = EmojiImageProvider::emojiOf(id.mid(slash + 1));
    if (emoji.isEmpty()) return std::nullopt;
    return std::make_pair(side, emoji);
}

} // namespace

EmojiImageProvider::EmojiImageProvider(bool inText)
    : QQuickImageProvider(QQuickImageProvider::Image,
                          inText ? QQmlImageProviderBase::Flags() : QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QString EmojiImageProvider::sourceFor(const QString &emoji) {
    if (emoji.isEmpty()) return {};
    return QStringLiteral("image://%1/").arg(QLatin1String(kProviderId)) + idOf(emoji);
}

QString EmojiImageProvider::idOf(const QString &emoji) {
    QStringList points;
    for (const char32_t point : emoji.toUcs4()) points.append(QString::number(point, 16));
    return points.join(QLatin1Char('-'));
}

QString EmojiImageProvider::textSourceFor(const QString &emoji, int side, double pixelRatio) {
    if (emoji.isEmpty()) return {};
    const double ratio = std::clamp(pixelRatio, 1.0, kInTextMaxPixelRatio);
    const int pixels = std::clamp(static_cast<int>(std::ceil(side * ratio - 0.01)), 1, kMaxSide);
    return QStringLiteral("image://%1/%2/").arg(QLatin1String(kTextProviderId)).arg(pixels) + idOf(emoji);
}

QString EmojiImageProvider::emojiOfTextSource(const QString &source) {
    const QString prefix = QStringLiteral("image://%1/").arg(QLatin1String(kTextProviderId));
    if (!source.startsWith(prefix)) return {};
    const auto picture = inTextPicture(source.mid(prefix.size()));
    return picture ? picture->second : QString();
}

int EmojiImageProvider::textSide(double pixelSize) { return std::max(1, static_cast<int>(std::lround(pixelSize * kInTextAdvance))); }

QString EmojiImageProvider::emojiOf(const QString &id) {
    const QStringList parts = id.split(QLatin1Char('-'));
    if (id.isEmpty() || parts.size() > kMaxCodePoints) return {};
    QList<char32_t> points;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 6) return {};
        for (const QChar c : part) {
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            if (!hex) return {};
        }
        const uint point = part.toUInt(nullptr, 16);
        if (point == 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {};
        points.append(static_cast<char32_t>(point));
    }
    return QString::fromUcs4(points.constData(), points.size());
}

QImage EmojiImageProvider::draw(const QString &emoji, int side, double glyphShare) {
    if (emoji.isEmpty() || side < 1) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(side * glyphShare))));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emojitext::forEmojiFont(emoji));
    return image;
}

namespace {
// A picture inside text by its id, "<pixels>/<code points>". Drawn on the UI thread, each is kept: a
// reopened conversation shows its emoji without drawing them again.
QImage keptTextPicture(const QString &id) {
    static QMutex keptLock;
    static QCache<QString, QImage> kept(4 * 1024);  // in KiB
    const QMutexLocker locker(&keptLock);
    if (const QImage *known = kept.object(id)) return *known;
    const auto picture = inTextPicture(id);
    if (!picture) return {};
    QImage image = EmojiImageProvider::draw(picture->second, picture->first, kInTextGlyphShare);
    kept.insert(id, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}
} // namespace

QImage EmojiImageProvider::textPicture(const QString &source) {
    const QString prefix = QStringLiteral("image://%1/").arg(QLatin1String(kTextProviderId));
    if (!source.startsWith(prefix)) return {};
    return keptTextPicture(source.mid(prefix.size()));
}

QImage EmojiImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    if (id.contains(QLatin1Char('/'))) {
        const QImage image = keptTextPicture(id);
        if (size) *size = image.size();
        return image;
    }
    const QString emoji = emojiOf(id);
    if (emoji.isEmpty()) return {};
    int side = kDefaultSide;
    if (requestedSize.width() > 0 && requestedSize.height() > 0) side = std::min(requestedSize.width(), requestedSize.height());
    else if (requestedSize.width() > 0 || requestedSize.height() > 0) side = std::max(requestedSize.width(), requestedSize.height());
    QImage image = draw(emoji, std::min(side, kMaxSide));
    if (size) *size = image.size();
    return image;
}

} // namespace vintorra
