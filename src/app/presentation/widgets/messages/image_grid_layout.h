#pragma once

#include "domain/entities/message_parts.h"

#include <QList>

#include <optional>

namespace vintorra::imagegrid {

// The adaptive grid of a message's images: how many pictures share a row, how tall each row is and
// how wide each picture is. Rows of three are preferred, very wide pictures stand alone, and rows
// keep between fixed heights. Pure functions of the image list and the width offered.

inline constexpr double kGap = 4;
inline constexpr double kMinGridWidth = 180;
inline constexpr double kMaxGridWidth = 420;
inline constexpr double kWideRatio = 3.4;       // stands alone in a row
inline constexpr double kLowerWideRatio = 2.2;  // counts as wide when choosing two or three a row

struct ImageLayoutCell {
    FileAttachment attachment;
    double width = 0;
};

struct ImageLayoutRow {
    double height = 0;
    QList<ImageLayoutCell> cells;
    // The cell widths plus one gap between each two cells; 0 without cells.
    double totalWidth() const;
};

// The width the grid lays out in: an unbounded offer (none) counts as 420; clamped to 180 … 420.
double gridWidth(std::optional<double> offered);

// The rows for `images` in a grid of `availableWidth` (already clamped by `gridWidth`).
QList<ImageLayoutRow> buildAdaptiveImageRows(const QList<FileAttachment> &images, double availableWidth);

// How many images the row starting at `start` takes.
int rowItemCount(const QList<FileAttachment> &images, int start);
// An image's width/height ratio as laid out, alone in its row or sharing it.
double attachmentAspectRatio(const FileAttachment &image, bool single);
// Stretches a row that falls a little short of its available width (at most 10 % a picture).
QList<double> applySmallRowCompensation(const QList<double> &widths, double availableWidth);

// "contain" for a grid of exactly one image without usable dimensions, else "cover".
QString cellFit(const QList<FileAttachment> &images);

} // namespace vintorra::imagegrid
