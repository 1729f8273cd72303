#include "presentation/widgets/emoji/emoji_image_provider.h"

#include "presentation/utils/emoji_text.h"

#include <QFont>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {
// Pictures far larger than a cell are never asked for; this keeps a wrong size from allocating much.
constexpr int kMaxSide = 512;
} // namespace

EmojiImageProvider::EmojiImageProvider() : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QString EmojiImageProvider::sourceFor(const QString &emoji) {
    if (emoji.isEmpty()) return {};
    QStringList points;
    for (const char32_t point : emoji.toUcs4()) points.append(QString::number(point, 16));
    return QStringLiteral("image://%1/").arg(QLatin1String(kProviderId)) + points.join(QLatin1Char('-'));
}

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

QImage EmojiImageProvider::draw(const QString &emoji, int side) {
    if (emoji.isEmpty() || side < 1) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(side * 0.75))));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emojitext::forEmojiFont(emoji));
    return image;
}

QImage EmojiImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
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
