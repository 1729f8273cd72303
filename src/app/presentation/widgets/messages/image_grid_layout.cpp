/*
 * Splits a message's pictures into rows and sizes each row for the width offered.
 * buildAdaptiveImageRows walks the list from the front: rowItemCount decides how many pictures the
 * next row takes, a lone picture goes to singleRow, and pictures sharing a row get one height and
 * widths in proportion to their limited ratios. Pictures without recorded dimensions use default
 * ratios, so they get a cell too. Nothing is kept between calls.
 */
#include "presentation/widgets/messages/image_grid_layout.h"

#include <algorithm>
#include <numeric>

namespace vintorra::imagegrid {

namespace {

constexpr double kSingleMinHeight = 120;
constexpr double kSingleWideMinHeight = 72;
constexpr double kSingleMaxHeight = 420;
constexpr double kSingleMinWidth = 160;
constexpr double kSingleRatioMin = 0.45;
constexpr double kSingleRatioMax = 4.8;
constexpr double kSingleDefaultRatio = 1.35;
constexpr double kRowMinHeight = 72;
constexpr double kRowMaxHeight = 145;
constexpr double kSharedRatioMin = 0.85;
constexpr double kSharedDefaultRatio = 1.55;
constexpr double kMinCompensatedWidth = 40;

// width / height when both are known and above `minimum`.
std::optional<double> knownRatio(const FileAttachment &image, qint64 minimum) {
    // Callers pass 1 as the minimum, which turns away zero and negative sizes and so keeps the
    // division below from a zero height.
    if (!image.width || !image.height || *image.width < minimum || *image.height < minimum) return std::nullopt;
    return static_cast<double>(*image.width) / static_cast<double>(*image.height);
}

bool isWide(const FileAttachment &image) {
    const auto ratio = knownRatio(image, 1);
    // A picture of unknown size takes 1.55, below 2.2, and so does not count as wide.
    return ratio.value_or(kSharedDefaultRatio) >= kLowerWideRatio;
}

ImageLayoutRow singleRow(const FileAttachment &image, double available) {
    const double ratio = attachmentAspectRatio(image, true);
    const double minHeight = ratio >= kWideRatio ? kSingleWideMinHeight : kSingleMinHeight;
    double width = available;
    double height = available / ratio;
    if (height > kSingleMaxHeight) {
        height = kSingleMaxHeight;
        width = ratio * kSingleMaxHeight;
    }
    // A flat picture is widened to reach the minimum height: at ratio 4 in a width of 200 the
    // height would be 50, so the width becomes 72 * 4 = 288. The clamps below then bring it to 200
    // by 72.
    if (height < minHeight) width = minHeight * ratio;
    // std::clamp needs a lower bound no higher than the upper one, hence the min for widths under
    // 160.
    width = std::clamp(width, std::min(kSingleMinWidth, available), available);
    height = std::clamp(width / ratio, minHeight, kSingleMaxHeight);
    return {height, {{image, width}}};
}

} // namespace

double ImageLayoutRow::totalWidth() const {
    if (cells.isEmpty()) return 0;
    double sum = kGap * static_cast<double>(cells.size() - 1);
    for (const ImageLayoutCell &cell : cells) sum += cell.width;
    return sum;
}

double gridWidth(std::optional<double> offered) {
    const double width = offered.value_or(kMaxGridWidth);
    return std::clamp(width, kMinGridWidth, kMaxGridWidth);
}

double attachmentAspectRatio(const FileAttachment &image, bool single) {
    const auto known = knownRatio(image, 1);
    if (single) return std::clamp(known.value_or(kSingleDefaultRatio), kSingleRatioMin, kSingleRatioMax);
    const double ratio = known.value_or(kSharedDefaultRatio);
    // The upper limit depends on the unclamped ratio: 2.0 is cut to 1.95, 2.5 stays, 3.1 becomes
    // 2.8 and 3.3 becomes 2.9.
    const double upper = ratio >= 3.2 ? 2.9 : ratio >= kLowerWideRatio ? 2.8 : 1.95;
    return std::clamp(ratio, kSharedRatioMin, upper);
}

int rowItemCount(const QList<FileAttachment> &images, int start) {
    const int remaining = static_cast<int>(images.size()) - start;
    if (remaining <= 0) return 0;
    // Only the first picture is tested for standing alone; a very wide one further on can still
    // share this row.
    if (const auto ratio = knownRatio(images.at(start), 1); ratio && *ratio >= kWideRatio) return 1;
    if (remaining <= 3) return remaining;
    int wide = 0;
    for (int i = start; i < start + 3; ++i) wide += isWide(images.at(i)) ? 1 : 0;
    // A row of three out of four would leave one picture alone, so four go 2 + 2. With no wide
    // pictures, five go 2 + 3 and seven go 3 + 2 + 2.
    if (wide >= 2 || remaining == 4 || remaining == 5) return 2;
    return 3;
}

QList<double> applySmallRowCompensation(const QList<double> &widths, double availableWidth) {
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (total <= 0) return widths;
    const double difference = availableWidth - total;
    // Larger gaps are left as they are. Widths 200 and 190 in 416 miss by 26, under a tenth of
    // 390, and grow to about 213.3 and 202.7.
    if (std::abs(difference) < 0.5 || std::abs(difference) > total / 10) return widths;
    QList<double> out;
    out.reserve(widths.size());
    for (double w : widths) {
        const double share = std::clamp(w / total * difference, -0.1 * w, 0.1 * w);
        out << std::max(kMinCompensatedWidth, w + share);
    }
    // Raising a cell to 40 can move the sum off the available width; the last cell takes up the
    // remainder, as far as its own bounds allow.
    const double remainder = availableWidth - std::accumulate(out.begin(), out.end(), 0.0);
    if (std::abs(remainder) > 0.1) {
        const double before = widths.last();
        const double lower = std::max(kMinCompensatedWidth, 0.9 * before);
        const double upper = 1.1 * before;
        // A last picture narrower than 40 keeps the lower bound rather than an inverted range.
        out.last() = std::clamp(out.last() + remainder, lower, std::max(lower, upper));
    }
    return out;
}

QList<ImageLayoutRow> buildAdaptiveImageRows(const QList<FileAttachment> &images, double availableWidth) {
    QList<ImageLayoutRow> rows;
    int start = 0;
    while (start < images.size()) {
        const int count = rowItemCount(images, start);
        // The gaps come off first, so the cell widths share only what is left; totalWidth adds the
        // gaps back.
        const double available = availableWidth - kGap * (count - 1);
        if (count == 1) {
            rows << singleRow(images.at(start), available);
            ++start;
            continue;
        }
        QList<double> ratios;
        for (int i = start; i < start + count; ++i) ratios << attachmentAspectRatio(images.at(i), false);
        const double ratioSum = std::accumulate(ratios.begin(), ratios.end(), 0.0);
        // Three pictures at 1.55 in 420 have 412 to share: 412 / 4.65 gives a height of about 88.6
        // and widths of about 137.3.
        double height = std::clamp(available / ratioSum, kRowMinHeight, kRowMaxHeight);
        QList<double> widths;
        for (double r : ratios) widths << r * height;
        const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
        // The minimum height can make a row too wide. Three ratios of 2.8 in 412 are raised from
        // about 49 to 72, which needs 604.8, so both sides shrink again and the row ends lower
        // than 72.
        if (sum > available) {
            const double scale = available / sum;
            height *= scale;
            for (double &w : widths) w *= scale;
        }
        widths = applySmallRowCompensation(widths, available);
        ImageLayoutRow row{height, {}};
        for (int i = 0; i < count; ++i) row.cells << ImageLayoutCell{images.at(start + i), widths.at(i)};
        rows << row;
        start += count;
    }
    return rows;
}

QString cellFit(const QList<FileAttachment> &images) {
    if (images.size() == 1 && !knownRatio(images.first(), 1)) return QStringLiteral("contain");
    return QStringLiteral("cover");
}

} // namespace vintorra::imagegrid
