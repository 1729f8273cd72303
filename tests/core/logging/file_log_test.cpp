#include "core/logging/api_logger.h"
#include "core/logging/debug_print_tee.h"
#include "core/logging/file_log_sink.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;
using vintorra::testing::runTask;
using vintorra::testing::spinUntil;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { runTask(ApiLogger::disableFileLogging()); }

    QString folder() const { return dir.path() + "/logs"; }
    QString live() const { return folder() + "/quorvalin.log"; }
    QString backup() const { return folder() + "/quorvalin.log.1"; }
    void enable() { runTask(ApiLogger::enableFileLogging(folder(), &clock)); }

    QTemporaryDir dir;
    ManualClock clock;
};

} // namespace

TEST_F(FileLogTest, LoggerLinesAndRawLinesReachTheFileOnFlush) {
    enable();
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_EQ(ApiLogger::allLogPaths(), QStringList{live()});  // before the file exists
    EXPECT_FALSE(QFile::exists(live()));

    const ApiLogger logger(LogLevel::error, false, &clock);
    ::testing::internal::CaptureStdout();
    logger.info("dropped");
    logger.error("kept");
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    ApiLogger::writeRaw("raw line");
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(QString::fromUtf8(readAll(live())), out + "raw line\n");  // the same line as printed
    EXPECT_FALSE(QString::fromUtf8(readAll(live())).contains("dropped"));
}

TEST_F(FileLogTest, PeriodicFlushEveryTwoSeconds) {
    enable();
    ApiLogger::writeRaw("a");
    clock.advance(1999ms);
    vintorra::testing::pumpEvents();
    EXPECT_FALSE(QFile::exists(live()));
    clock.advance(1ms);
    EXPECT_TRUE(spinUntil([&] { return readAll(live()) == "a\n"; }));
    ApiLogger::writeRaw("b");
    clock.advance(2s);
    EXPECT_TRUE(spinUntil([&] { return readAll(live()) == "a\nb\n"; }));
}

TEST_F(FileLogTest, RotatesOnceTheLimitIsReachedKeepingOneBackup) {
    FileLogSink sink(folder(), clock);
    const QString justBelow(FileLogSink::kMaxFileSize - 2, QLatin1Char('x'));  // + "\n" = limit - 1
    sink.write(justBelow);
    runTask(sink.flush());
    EXPECT_EQ(QFileInfo(live()).size(), FileLogSink::kMaxFileSize - 1);
    EXPECT_FALSE(QFile::exists(backup()));

    sink.write("y");  // brings the file to limit + 1
    runTask(sink.flush());
    EXPECT_FALSE(QFile::exists(live()));
    EXPECT_EQ(QFileInfo(backup()).size(), FileLogSink::kMaxFileSize + 1);
    EXPECT_EQ(sink.allLogPaths(), (QStringList{live(), backup()}));

    // Exactly at the limit rotates too, and replaces the older backup.
    sink.write(QString(FileLogSink::kMaxFileSize - 1, QLatin1Char('z')));
    runTask(sink.flush());
    EXPECT_FALSE(QFile::exists(live()));
    EXPECT_EQ(QFileInfo(backup()).size(), FileLogSink::kMaxFileSize);
    EXPECT_TRUE(readAll(backup()).startsWith("zzz"));

    sink.write("fresh");
    runTask(sink.flush());
    EXPECT_EQ(readAll(live()), "fresh\n");
    runTask(sink.close());
}

TEST_F(FileLogTest, WriteAfterCloseAndClearOfBufferedLines) {
    FileLogSink sink(folder(), clock);
    sink.write("flushed");
    runTask(sink.flush());
    sink.write("buffered");
    runTask(sink.clear());
    EXPECT_FALSE(QFile::exists(live()));
    runTask(sink.flush());
    EXPECT_FALSE(QFile::exists(live()));  // the buffered line went with the files

    sink.write("after clear");
    runTask(sink.close());
    EXPECT_EQ(readAll(live()), "after clear\n");  // close flushes
    sink.write("after close");
    runTask(sink.flush());
    EXPECT_EQ(readAll(live()), "after clear\n");
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(FileLogTest, FlushRecreatesADeletedFolder) {
    enable();
    ApiLogger::writeRaw("one");
    runTask(ApiLogger::flushLogs());
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ApiLogger::writeRaw("two");
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(readAll(live()), "two\n");
}

TEST_F(FileLogTest, OffMeansNothingHappens) {
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
    ApiLogger::writeRaw("nowhere");
    runTask(ApiLogger::flushLogs());
    runTask(ApiLogger::clearLogs());
    EXPECT_TRUE(ApiLogger::allLogPaths().isEmpty());
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(FileLogTest, EnableAgainFlushesTheOldSinkFirstAndDisableFlushesToo) {
    enable();
    ApiLogger::writeRaw("first");
    const QString otherFolder = dir.path() + "/other";
    runTask(ApiLogger::enableFileLogging(otherFolder, &clock));
    EXPECT_EQ(readAll(live()), "first\n");
    ApiLogger::writeRaw("second");
    runTask(ApiLogger::disableFileLogging());
    EXPECT_EQ(readAll(otherFolder + "/quorvalin.log"), "second\n");
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(FileLogTest, AFolderThatCannotBeMadeFailsAndLeavesTheLogOff) {
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    enable();
    EXPECT_THROW(runTask(ApiLogger::enableFileLogging(blocker.fileName() + "/logs", &clock)), std::runtime_error);
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
}

TEST_F(FileLogTest, RawLinesFromOtherThreadsAreKept) {
    enable();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i) ApiLogger::writeRaw(QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    for (auto &th : threads) th.join();
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(readAll(live()).count('\n'), 1000);
}

TEST_F(FileLogTest, DebugPrintTeeKeepsThePreviousHandlerAndFeedsTheFile) {
    enable();
    vintorra::testing::LogCapture previous;
    installDebugPrintTee();
    qDebug().noquote() << "printed and filed";
    EXPECT_TRUE(previous.contains("printed and filed"));
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(readAll(live()), "printed and filed\n");
}
