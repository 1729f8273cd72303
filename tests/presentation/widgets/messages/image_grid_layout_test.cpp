/*
 * Checks how the pictures of one message are arranged: the width a grid gets, how many pictures
 * share a row, each row's height and cell widths, and how a picture fills its cell. Small helpers
 * build attachments with chosen or unknown sizes, and most tests run a table of cases through one
 * layout function. The numbers build on one another: aspect ratios are clamped first, the ratios
 * then set a row's height, and small leftovers in width are shared out at the end.
 */
#include "presentation/widgets/messages/image_grid_layout.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::imagegrid;

namespace {

int serial = 0;

FileAttachment image(std::optional<qint64> width, std::optional<qint64> height) {
    FileAttachment a;
    // Counts up across the whole program, so no two pictures share a file id, even between tests.
    a.fileId = QStringLiteral("f%1").arg(++serial);
    a.fileName = a.fileId + ".png";
    a.mimeType = "image/png";
    a.width = width;
    a.height = height;
    return a;
}

// The default 1000 by 1000 gives ratio 1, so no picture counts as wide unless a test replaces it.
QList<FileAttachment> images(int count, qint64 width = 1000, qint64 height = 1000) {
    QList<FileAttachment> out;
    for (int i = 0; i < count; ++i) out << image(width, height);
    return out;
}

// Reduces a layout to its counts, so that {3, 2} means three pictures in the first row and two in
// the second.
QList<int> rowSizes(const QList<ImageLayoutRow> &rows) {
    QList<int> sizes;
    for (const ImageLayoutRow &row : rows) sizes << static_cast<int>(row.cells.size());
    return sizes;
}

} // namespace

TEST(ImageGrid, SingleImageCellSizes) {
    struct Case {
        const char *name;
        std::optional<qint64> width, height;
        std::optional<double> offered;
        double cellWidth, cellHeight;
    };
    // A lone picture gets the grid width divided by its ratio as height, within limits. 1500 by
    // 1000 gives 420 / 1.5 = 280. 500 by 1000 would be 840 high, so the height stops at 420 and
    // the width follows as 420 × 0.5 = 210. Ratio 3 in a 200 grid would be 66.7 high and is raised
    // to 120, while ratio 4 may go down to 105.
    const Case cases[] = {
        {"square fills the width", 1000, 1000, 420, 420, 420},
        {"landscape", 1500, 1000, 420, 420, 280},
        {"portrait stops at the highest row", 500, 1000, 420, 210, 420},
        {"panorama keeps the lower smallest height", 4000, 1000, 420, 420, 105},
        {"no dimensions take 1.35", std::nullopt, std::nullopt, 420, 420, 420 / 1.35},
        {"a zero side counts as unknown", 0, 700, 420, 420, 420 / 1.35},
        {"ratio 3 in a narrow grid keeps the 120 floor", 3000, 1000, 200, 200, 120},
        {"unbounded width counts as 420", 1000, 1000, std::nullopt, 420, 420},
        {"a narrow offer is widened to 180", 1000, 1000, 100, 180, 180},
        {"a wide offer is narrowed to 420", 1000, 1000, 1200, 420, 420},
        {"extreme portrait is clamped to 0.45 and widened to 160", 100, 2000, 420, 189, 420},
        {"extreme panorama is clamped to 4.8", 10000, 1000, 420, 420, 420 / 4.8},
        {"a portrait in the narrowest grid", 100, 400, 180, 180, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // gridWidth first brings the offered width into 180 to 420; the layout then works with
        // that result only.
        const auto rows = buildAdaptiveImageRows({image(c.width, c.height)}, gridWidth(c.offered));
        ASSERT_EQ(rows.size(), 1);
        ASSERT_EQ(rows[0].cells.size(), 1);
        EXPECT_NEAR(rows[0].cells[0].width, c.cellWidth, 0.01);
        EXPECT_NEAR(rows[0].height, c.cellHeight, 0.01);
    }
}

TEST(ImageGrid, RowCountsFavourThreeAndStretchFourAndFiveIntoPairs) {
    struct Case {
        const char *name;
        QList<FileAttachment> images;
        QList<int> rows;
    };
    QList<FileAttachment> wideFirst = images(3);
    wideFirst.prepend(image(3400, 1000));
    // The first three have ratios 2.2, 1 and 3, so two of them are wide and the first row takes
    // two pictures. The five left over then split as two and three.
    QList<FileAttachment> twoWideOfThree = images(7);
    twoWideOfThree[0] = image(2200, 1000);
    twoWideOfThree[2] = image(3000, 1000);
    QList<FileAttachment> oneWideOfThree = images(6);
    oneWideOfThree[1] = image(3000, 1000);
    QList<FileAttachment> unknownsAreNotWide = images(6);
    // Missing and zero sizes must both count as unknown, without a division by zero, and must not
    // shorten the first row.
    unknownsAreNotWide[0] = image(std::nullopt, std::nullopt);
    unknownsAreNotWide[1] = image(0, 0);
    QList<FileAttachment> panoramaLater = images(2);
    panoramaLater.append(image(5000, 1000));
    const Case cases[] = {
        {"one", images(1), {1}},
        {"two share a row", images(2), {2}},
        {"three share a row", images(3), {3}},
        {"four make pairs", images(4), {2, 2}},
        {"five make two and three", images(5), {2, 3}},
        {"six make threes", images(6), {3, 3}},
        {"seven make three, two, two", images(7), {3, 2, 2}},
        {"eight make three, two, three", images(8), {3, 2, 3}},
        {"a panorama first stands alone", wideFirst, {1, 3}},
        {"two wide of the next three make a pair", twoWideOfThree, {2, 2, 3}},
        {"one wide of three is not enough", oneWideOfThree, {3, 3}},
        {"pictures without sizes are not wide", unknownsAreNotWide, {3, 3}},
        {"a panorama not first shares the last row", panoramaLater, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowSizes(buildAdaptiveImageRows(c.images, 420)), c.rows);
    }
    // No pictures give no rows at all, not one empty row.
    EXPECT_TRUE(buildAdaptiveImageRows({}, 420).isEmpty());
}

TEST(ImageGrid, SharedRowHeightsAndWidths) {
    // Two squares: 145 high (the highest shared row), 290 wide with no stretch, as 126 short is
    // more than a tenth.
    auto rows = buildAdaptiveImageRows(images(2), 420);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].height, 145);
    EXPECT_DOUBLE_EQ(rows[0].cells[0].width, 145);
    EXPECT_DOUBLE_EQ(rows[0].cells[1].width, 145);
    // 145 + 145 plus one gap of 4.
    EXPECT_DOUBLE_EQ(rows[0].totalWidth(), 294);

    // Three 3:2 pictures fill the 420 exactly, gaps included.
    rows = buildAdaptiveImageRows(images(3, 1500, 1000), 420);
    ASSERT_EQ(rows.size(), 1);
    // Two gaps of 4 leave 412 for the pictures, and three ratios of 1.5 add up to 4.5, so the row
    // is about 91.6 high.
    EXPECT_NEAR(rows[0].height, 412.0 / 4.5, 1e-9);
    EXPECT_NEAR(rows[0].totalWidth(), 420, 1e-9);

    // A wide picture sharing a row is kept to 2.9 (ratio 3.5), one of 2.5 to 2.8, a plain one to 1.95.
    QList<FileAttachment> mixed{image(1000, 1000), image(3500, 1000), image(1000, 1000), image(1000, 1000)};
    rows = buildAdaptiveImageRows(mixed, 420);
    ASSERT_EQ(rowSizes(rows), (QList<int>{2, 2}));
    // The gap leaves 416 and the clamped ratios add up to 1 + 2.9, so the row is about 106.7 high
    // and the wide cell about 309.3 wide.
    EXPECT_NEAR(rows[0].cells[1].width / rows[0].height, 2.9, 1e-9);

    // Wide pictures that do not fit at the lowest height scale the row below 72 to fit exactly.
    rows = buildAdaptiveImageRows(images(3, 3000, 1000), 420);
    ASSERT_EQ(rows.size(), 1);
    // Ratio 3 is clamped to 2.8 in a shared row, so the height is 412 / 8.4, about 49.
    EXPECT_LT(rows[0].height, 72);
    EXPECT_NEAR(rows[0].totalWidth(), 420, 1e-9);

    // Portraits: 0.85 each at the 145 ceiling, short by far more than a tenth, so left as they are.
    rows = buildAdaptiveImageRows(images(3, 500, 1000), 420);
    EXPECT_DOUBLE_EQ(rows[0].height, 145);
    // Each cell is 123.25 wide, 369.75 together. The 42.25 missing to 412 is more than a tenth of
    // that total, which is about 37.
    EXPECT_NEAR(rows[0].cells[0].width, 0.85 * 145, 1e-9);

    // Every row stays inside the grid, whatever the mix.
    QList<FileAttachment> many;
    // The two cycles of 5 widths and 3 heights meet in all 15 combinations, with ratios from 300 /
    // 900 up to 1900 / 200.
    for (int i = 0; i < 17; ++i) many << image(300 + 400 * (i % 5), 200 + 350 * (i % 3));
    for (double width : {180.0, 300.0, 420.0})
        for (const ImageLayoutRow &row : buildAdaptiveImageRows(many, width)) EXPECT_LE(row.totalWidth(), width + 1e-6);
}

TEST(ImageGrid, AspectRatios) {
    struct Case {
        const char *name;
        std::optional<qint64> width, height;
        bool single;
        double ratio;
    };
    // A lone picture is clamped to 0.45 … 4.8. In a shared row the upper limit depends on the
    // ratio itself: 2.1 falls back to 1.95, 2.2 is kept, 3.1 stops at 2.8 and 3.2 at 2.9.
    const Case cases[] = {
        {"single known", 1600, 900, true, 1600.0 / 900},
        {"single unknown", std::nullopt, 10, true, 1.35},
        {"single narrow clamped", 1, 10, true, 0.45},
        {"single wide clamped", 60, 10, true, 4.8},
        {"shared unknown", 10, std::nullopt, false, 1.55},
        {"shared plain clamped to 1.95", 2100, 1000, false, 1.95},
        {"shared 2.2 reaches 2.2", 2200, 1000, false, 2.2},
        {"shared 3.1 clamped to 2.8", 3100, 1000, false, 2.8},
        {"shared 3.2 allowed to 2.9", 3200, 1000, false, 2.9},
        {"shared narrow clamped to 0.85", 100, 1000, false, 0.85},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(attachmentAspectRatio(image(c.width, c.height), c.single), c.ratio, 1e-9);
    }
}

TEST(ImageGrid, SmallRowCompensation) {
    struct Case {
        const char *name;
        QList<double> widths;
        double available;
        QList<double> expected;
    };
    // The tenth is measured against the sum of the widths, not the available space: 200 may grow
    // by 20 to 220, but not by 21. In the last case 40 is taken from 66 for the first cell; the
    // remaining 26 is below both 0.9 × 40 = 36 and the minimum of 40, so the cell stays 40 and the
    // row is wider than asked.
    const Case cases[] = {
        {"no widths", {}, 100, {}},
        {"zero total stays", {0, 0}, 100, {0, 0}},
        {"under half a pixel stays", {100, 100}, 200.4, {100, 100}},
        {"more than a tenth short stays", {100, 100}, 221, {100, 100}},
        {"more than a tenth over stays", {100, 100}, 179, {100, 100}},
        {"short by a tenth is shared out", {100, 100}, 220, {110, 110}},
        {"shared out by width", {100, 300}, 420, {105, 315}},
        {"over is taken back", {100, 100}, 190, {95, 95}},
        // 30 cannot shrink below 40; the last width takes the rest within 0.9 … 1.1 of itself.
        {"at least 40, the last takes the remainder", {30, 300}, 320, {40, 280}},
        {"the remainder is bounded by the last width", {30, 40}, 66, {40, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> got = applySmallRowCompensation(c.widths, c.available);
        // Stops here on a wrong count, as the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9);
    }
}

TEST(ImageGrid, FitContainsOnlyALoneImageWithoutSizes) {
    EXPECT_EQ(cellFit({image(std::nullopt, std::nullopt)}), "contain");
    EXPECT_EQ(cellFit({image(0, 500)}), "contain");
    EXPECT_EQ(cellFit({image(800, 500)}), "cover");
    EXPECT_EQ(cellFit({image(std::nullopt, std::nullopt), image(std::nullopt, std::nullopt)}), "cover");
}
