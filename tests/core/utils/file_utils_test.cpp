/*
 * Pins the exact texts of the size, download-progress and duration formatters with tables of
 * inputs and boundary values.
 */
#include "core/utils/file_utils.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace std::chrono_literals;

TEST(FileUtils, SizeTexts) {
    struct Case {
        qint64 bytes;
        QString latin, russian;
    };
    // Rows sit on both sides of each unit step. The Russian form rounds KB to whole numbers (1536
    // / 1024 = 1.5, shown as 2) and stops at МБ: 5368709120 / 1048576 = 5120.0.
    const std::vector<Case> cases = {
        {0, "0 B", "0 Б"},
        {1023, "1023 B", "1023 Б"},
        {1024, "1.0 KB", "1 КБ"},
        {1536, "1.5 KB", "2 КБ"},
        {1048575, "1024.0 KB", "1024 КБ"},
        {1048576, "1.0 MB", "1.0 МБ"},
        {1572864, "1.5 MB", "1.5 МБ"},
        {1073741823, "1024.0 MB", "1024.0 МБ"},
        {1073741824, "1.0 GB", "1024.0 МБ"},
        {5368709120, "5.0 GB", "5120.0 МБ"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileUtils::formatFileSize(c.bytes), c.latin) << c.bytes;
        EXPECT_EQ(FileUtils::formatFileSizeRu(c.bytes), c.russian) << c.bytes;
    }
}

TEST(FileUtils, DownloadProgress) {
    EXPECT_EQ(FileUtils::formatDownloadProgress(512), "512 Б");
    EXPECT_EQ(FileUtils::formatDownloadProgress(2097152, 4194304), "2.0 МБ / 4.0 МБ");
    // A total of zero still counts as given, so both halves are printed.
    EXPECT_EQ(FileUtils::formatDownloadProgress(0, 0), "0 Б / 0 Б");
}

TEST(FileUtils, MediaDuration) {
    struct Case {
        std::chrono::milliseconds d;
        QString text;
    };
    // Part seconds are dropped and negative lengths show as zero; 3723 s = 1 h, 2 min, 3 s.
    const std::vector<Case> cases = {
        {0ms, "00:00"},   {999ms, "00:00"},  {59s, "00:59"},       {247s, "04:07"},
        {3599s, "59:59"}, {3600s, "1:00:00"}, {3723s, "1:02:03"}, {36000s + 5s, "10:00:05"},
        {-5s, "00:00"},
    };
    for (const auto &c : cases) EXPECT_EQ(FileUtils::formatMediaDuration(c.d), c.text) << c.d.count();
}
