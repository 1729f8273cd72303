/*
 * Exercises the debug log settings over a temporary directory: size texts, names of saved copies,
 * loading, saving, clearing and the logging switch. The model reads its setting from an in-memory
 * store, names copies by a fixed clock and hands finished copies to a recorder instead of a file
 * manager. File logging is state shared by the whole process, so the fixture turns it off before
 * and after each test.
 */
#include "core/logging/api_logger.h"
#include "platform/file_reveal_service.h"
#include "presentation/screens/settings/debug_logs_model.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Keeps the paths it is asked to show and reports success, so a test can check which copy was
// revealed without opening a window.
class RecordingReveal final : public FileRevealServiceInterface {
public:
    void trackDownload(const QString &, const QString &) override {}
    std::optional<QString> getDownloadedPath(const QString &) override { return std::nullopt; }
    QCoro::Task<bool> revealInFileManager(QString path) override {
        revealed.append(path);
        co_return true;
    }
    QStringList revealed;
};

// Creates the parent folders first, since opening a QFile does not. The assertion needs a void
// function and, on failure, leaves only this helper, not the calling test.
void writeFile(const QString &path, qsizetype size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

struct DebugLogsModelTest : ::testing::Test {
    void SetUp() override { runTask(ApiLogger::disableFileLogging()); }
    void TearDown() override { runTask(ApiLogger::disableFileLogging()); }

    // Member order matters: the model's initializer uses dir and refers to storage, clock and
    // reveal, so they come before it and are destroyed after it.
    QTemporaryDir dir;
    // Built from local time and converted to UTC, so the copy names read 0905 in whatever time
    // zone the tests run.
    ManualClock clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::LocalTime).toUTC()};
    MemoryStorageRepository storage;
    RecordingReveal reveal;
    DebugLogsModel model{storage, clock, reveal, {dir.filePath("support"), dir.filePath("Downloads"), dir.filePath("Documents")}};
};

} // namespace

TEST(DebugLogsTexts, SizesAndCopyNames) {
    // The unit is chosen from the byte count before rounding: 1048575 is one byte below a
    // megabyte, so it stays in KB and rounds up to 1024.0.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
        {5 * 1048576 + 104858, "5.1 MB"}};
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(DebugLogsModel::formatSize(bytes), text) << bytes;
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5));
    EXPECT_EQ(DebugLogsModel::copyNames(at, 1), QStringList({"quorvalin_logs_2025-03-07_0905.log"}));
    EXPECT_EQ(DebugLogsModel::copyNames(at, 2),
              QStringList({"quorvalin_logs_2025-03-07_0905_1.log", "quorvalin_logs_2025-03-07_0905_2.log"}));
}

TEST_F(DebugLogsModelTest, ALogLeftFromAnEarlierRunIsSizedAndSavedAlone) {
    writeFile(dir.filePath("support/logs/quorvalin.log"), 2048);
    // The rotated log is there to be ignored: counting it would give 6.0 KB, and saving it would
    // put a second file in Downloads.
    writeFile(dir.filePath("support/logs/quorvalin.log.1"), 4096);
    storage.values.insert("debug_file_logging_enabled", "TRUE");
    runTask(model.load());
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.enabled());  // only the exact text "true" counts
    EXPECT_EQ(model.sizeText(), "2.0 KB");

    QSignalSpy notices(&model, &DebugLogsModel::notice);
    runTask(model.saveLogs());
    const QString copy = dir.filePath("Downloads/quorvalin_logs_2025-03-07_0905.log");
    EXPECT_EQ(QFileInfo(copy).size(), 2048);
    EXPECT_EQ(QDir(dir.filePath("Downloads")).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), "Логи сохранены: " + QDir::toNativeSeparators(copy));
    EXPECT_TRUE(notices[0][1].toBool());
    // No path is passed; the model remembers the copy it saved last.
    model.revealLastCopy();
    EXPECT_EQ(reveal.revealed, QStringList({copy}));
}

TEST_F(DebugLogsModelTest, NothingToSaveAndClearing) {
    QSignalSpy notices(&model, &DebugLogsModel::notice);
    runTask(model.saveLogs());
    EXPECT_EQ(notices.last()[0].toString(), "Нет лог-файлов для отправки.");
    writeFile(dir.filePath("support/logs/quorvalin.log"), 10);
    runTask(model.clearLogs());
    // Clearing removes the folder itself, not just the files in it.
    EXPECT_FALSE(QDir(dir.filePath("support/logs")).exists());
    EXPECT_EQ(model.sizeText(), "0 B");
    EXPECT_EQ(notices.last()[0].toString(), "Логи очищены.");
}

TEST_F(DebugLogsModelTest, SwitchingWritesTheSettingAndOpensTheLog) {
    QSignalSpy notices(&model, &DebugLogsModel::notice);
    runTask(model.toggle(true));
    EXPECT_EQ(storage.values.value("debug_file_logging_enabled"), "true");
    EXPECT_TRUE(ApiLogger::isFileLoggingEnabled());
    EXPECT_TRUE(model.enabled());
    EXPECT_EQ(notices.last()[0].toString(), "Логирование включено. Перезапустите приложение для полного сбора.");
    ApiLogger::writeRaw("a line");
    runTask(model.saveLogs());  // flushes first, so the buffered line is in the file that is saved
    // Either name is accepted: a single log is copied without a number, several are numbered from
    // 1.
    EXPECT_TRUE(QFile::exists(dir.filePath("Downloads/quorvalin_logs_2025-03-07_0905.log")) ||
                QFile::exists(dir.filePath("Downloads/quorvalin_logs_2025-03-07_0905_1.log")));
    runTask(model.toggle(false));
    EXPECT_EQ(storage.values.value("debug_file_logging_enabled"), "false");
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
    EXPECT_EQ(notices.last()[0].toString(), "Логирование выключено.");
}
