/*
 * Drives the file log both through the static ApiLogger calls, which share one sink across the
 * process, and through FileLogSink objects built in a test. Written lines wait in a buffer until a
 * flush, which comes from the two-second timer, an explicit call, or closing, replacing or
 * disabling the sink. The flush also rotates a file that has reached its limit. The fixture gives
 * a test its own temporary folder and hand-moved clock, and switches the shared log off afterwards
 * so nothing leaks into the next test. Later tests cover the length limits and the question
 * whether a debug line has a taker.
 */
#include "core/logging/api_logger.h"
#include "core/logging/debug_print_tee.h"
#include "core/logging/file_log_sink.h"
#include "core/logging/log_text.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;
using vintorra::testing::Pending;
using vintorra::testing::runTask;
using vintorra::testing::spinUntil;

namespace {

// A missing file and an empty one both read as empty, so tests that care about the difference ask
// QFile::exists.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FileLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The shared log outlives the fixture object. It has to be switched off here, while the folder
    // and the clock it was given by pointer still exist.
    void TearDown() override { runTask(ApiLogger::disableFileLogging()); }

    // The subfolder is not created by the fixture, so tests can see whether enabling the log makes
    // it.
    QString folder() const { return dir.path() + "/logs"; }
    QString live() const { return folder() + "/quorvalin.log"; }
    QString backup() const { return folder() + "/quorvalin.log.1"; }
    void enable() { runTask(ApiLogger::enableFileLogging(folder(), &clock)); }

    // Appends exactly `bytes` bytes of `fill` lines to the live file, in lines and flushes of the
    // sizes the sink takes whole.
    static void appendExactly(FileLogSink &sink, qint64 bytes, char fill) {
        constexpr qint64 kLineBytes = 16 * 1024;  // with its newline
        qint64 buffered = 0;
        while (bytes > 0) {
            const qint64 line = std::min(bytes, kLineBytes);
            // The sink adds the newline, so the text is one character shorter than the byte count;
            // fill must be a one-byte character in UTF-8.
            sink.write(QString(line - 1, QLatin1Char(fill)));
            bytes -= line;
            buffered += line;
            // 32 lines of 16 KiB reach this limit. Flushing here keeps the buffer below the sink's
            // cap, past which lines are dropped and the size would no longer be exact.
            if (buffered >= 512 * 1024) {
                runTask(sink.flush());
                buffered = 0;
            }
        }
        // Writes the remainder that did not fill a 512 KiB batch.
        runTask(sink.flush());
    }

    QTemporaryDir dir;
    // Time moves only when a test advances it, so the timed flush cannot interfere with tests that
    // flush by hand.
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
    // The captured text already ends in the logger's newline, which is why only the raw line needs
    // one in the comparison.
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    ApiLogger::writeRaw("raw line");
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(QString::fromUtf8(readAll(live())), out + "raw line\n");  // the same line as printed
    // The equality would also hold if the info line had been both printed and filed, so its
    // absence needs its own check.
    EXPECT_FALSE(QString::fromUtf8(readAll(live())).contains("dropped"));
}

TEST_F(FileLogTest, PeriodicFlushEveryTwoSeconds) {
    enable();
    ApiLogger::writeRaw("a");
    clock.advance(1999ms);
    // Runs queued work first, so a flush that had started too early would show up in the next
    // check.
    vintorra::testing::pumpEvents();
    EXPECT_FALSE(QFile::exists(live()));
    clock.advance(1ms);
    // The file is written away from this thread, so the content is polled for instead of being
    // read once right after the clock moves.
    EXPECT_TRUE(spinUntil([&] { return readAll(live()) == "a\n"; }));
    ApiLogger::writeRaw("b");
    // A second full interval shows that the timer repeats and that a later flush appends to the
    // file.
    clock.advance(2s);
    EXPECT_TRUE(spinUntil([&] { return readAll(live()) == "a\nb\n"; }));
}

TEST_F(FileLogTest, RotatesOnceTheLimitIsReachedKeepingOneBackup) {
    // This sink belongs to the test alone. TearDown knows nothing of it, so the test closes it
    // itself.
    FileLogSink sink(folder(), clock);
    appendExactly(sink, FileLogSink::kMaxFileSize - 1, 'x');
    EXPECT_EQ(QFileInfo(live()).size(), FileLogSink::kMaxFileSize - 1);
    EXPECT_FALSE(QFile::exists(backup()));

    // The letter and its newline are two bytes: limit - 1 + 2 = limit + 1. The size is judged
    // after the buffer is written, so a backup can be larger than the limit.
    sink.write("y");  // brings the file to limit + 1
    runTask(sink.flush());
    EXPECT_FALSE(QFile::exists(live()));
    EXPECT_EQ(QFileInfo(backup()).size(), FileLogSink::kMaxFileSize + 1);
    // The live path is listed although rotation has just moved that file away.
    EXPECT_EQ(sink.allLogPaths(), (QStringList{live(), backup()}));

    // Exactly at the limit rotates too, and replaces the older backup.
    appendExactly(sink, FileLogSink::kMaxFileSize, 'z');
    EXPECT_FALSE(QFile::exists(live()));
    EXPECT_EQ(QFileInfo(backup()).size(), FileLogSink::kMaxFileSize);
    // The size alone would not prove the replacement; the z's show that the earlier backup of x's
    // is gone.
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
    // Clearing has two things to remove: the file holding the first line and the second line still
    // in the buffer.
    runTask(sink.clear());
    EXPECT_FALSE(QFile::exists(live()));
    runTask(sink.flush());
    EXPECT_FALSE(QFile::exists(live()));  // the buffered line went with the files

    sink.write("after clear");
    runTask(sink.close());
    EXPECT_EQ(readAll(live()), "after clear\n");  // close flushes
    // A closed sink drops the line quietly, and the flush after it is harmless.
    sink.write("after close");
    runTask(sink.flush());
    EXPECT_EQ(readAll(live()), "after clear\n");
    // Closing also stops the flush timer, which would otherwise stay armed on the clock.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(FileLogTest, FlushRecreatesADeletedFolder) {
    enable();
    ApiLogger::writeRaw("one");
    runTask(ApiLogger::flushLogs());
    // Takes the first line away with the folder, so only the second can be in the file that the
    // next flush creates.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ApiLogger::writeRaw("two");
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(readAll(live()), "two\n");
}

TEST_F(FileLogTest, OffMeansNothingHappens) {
    // Relies on the earlier tests having switched the shared log off.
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
    // Enabling while enabled replaces the sink. The old buffer must be on disk when this task
    // ends, because nothing flushes that sink later.
    runTask(ApiLogger::enableFileLogging(otherFolder, &clock));
    EXPECT_EQ(readAll(live()), "first\n");
    ApiLogger::writeRaw("second");
    runTask(ApiLogger::disableFileLogging());
    EXPECT_EQ(readAll(otherFolder + "/quorvalin.log"), "second\n");
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
    // Zero covers both sinks: neither the replaced one nor the disabled one leaves its timer
    // behind.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(FileLogTest, FinishingAtTheEndOfTheProcessWritesEverythingInOrderWithoutTheEventLoop) {
    enable();
    // An earlier flush still on the file thread must land before the last lines.
    // Many lines, each under the line cut, so the file thread has real work in hand.
    QString bulk;
    for (int i = 0; i < 20; ++i) {
        // Twenty lines from 'a' to 't' come to 20 * 10,001 = 200,020 characters, and the changing
        // letter makes a wrong order visible.
        const QString line(10'000, QLatin1Char(char('a' + i)));
        ApiLogger::writeRaw(line);
        bulk += line + QLatin1Char('\n');
    }
    // Started but not awaited, so this flush can still be under way when the final one begins.
    Pending<void> earlier(ApiLogger::flushLogs());
    ApiLogger::writeRaw("last line");

    // A plain blocking call, not a task: at process end no event loop is left to resume a
    // coroutine.
    ApiLogger::finishFileLogging();
    EXPECT_EQ(readAll(live()), (bulk + "last line\n").toUtf8()) << "no wait for the 2 s flush";
    EXPECT_FALSE(ApiLogger::isFileLoggingEnabled());
    EXPECT_EQ(clock.activeTimerCount(), 0);
    ApiLogger::writeRaw("after the end");
    // Gives leftover queued work, such as the end of the earlier flush, a chance to run before the
    // file is read again.
    vintorra::testing::pumpEvents();
    EXPECT_FALSE(readAll(live()).contains("after the end"));
}

TEST_F(FileLogTest, AFolderThatCannotBeMadeFailsAndLeavesTheLogOff) {
    // A regular file stands where a parent folder is needed, so creating "logs" beneath it must
    // fail.
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Starts from a working log, so the last check shows that a failed switch does not leave the
    // old one on.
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
    // Flushing before the threads have ended could miss lines that were not yet written.
    for (auto &th : threads) th.join();
    runTask(ApiLogger::flushLogs());
    // 4 threads with 250 lines each give 1000 newlines; a lost line would lower the count.
    EXPECT_EQ(readAll(live()).count('\n'), 1000);
}

TEST_F(FileLogTest, DebugPrintTeeKeepsThePreviousHandlerAndFeedsTheFile) {
    enable();
    // Has to be in place before the tee is installed, so that the tee finds it as the handler to
    // pass lines on to.
    vintorra::testing::LogCapture previous;
    installDebugPrintTee();
    // Without noquote a QString would be printed in quotes; here it keeps the text the same in
    // both places.
    qDebug().noquote() << "printed and filed";
    EXPECT_TRUE(previous.contains("printed and filed"));
    runTask(ApiLogger::flushLogs());
    EXPECT_EQ(readAll(live()), "printed and filed\n");
}

// --- bounds ----------------------------------------------------------------------------------------

TEST_F(FileLogTest, ALongLineIsCutSoOneLineCannotGrowTheFile) {
    FileLogSink sink(folder(), clock);
    sink.write(QString(5'000'000, QLatin1Char('x')));
    sink.write("next");
    runTask(sink.flush());
    const QString text = QString::fromUtf8(readAll(live()));
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // The cut notice stays on the same line as the text it shortens, so the two writes give
    // exactly two lines.
    ASSERT_EQ(lines.size(), 2);
    // The notice for this length takes 33 characters, so the extra 60 leave room for it.
    EXPECT_LE(lines[0].size(), logbounds::kMaxLineChars + 60);
    EXPECT_TRUE(lines[0].endsWith("…[cut, 5000000 characters in all]"));
    EXPECT_EQ(lines[1], "next");
    runTask(sink.close());
}

TEST_F(FileLogTest, ABurstBetweenTwoFlushesIsCappedAndTheDropIsNoted) {
    FileLogSink sink(folder(), clock);
    const QString line(10'000, QLatin1Char('b'));
    for (int i = 0; i < 500; ++i) sink.write(line);  // about 5 MB of text before the next flush
    runTask(sink.flush());
    const QByteArray first = readAll(live());
    // The extra 200 bytes are for the note about dropped lines, which comes on top of the capped
    // text.
    EXPECT_LE(first.size(), FileLogSink::kMaxBufferChars + 200);
    // The note ends in a newline too and is not one of the 500 lines.
    const qsizetype kept = first.count('\n') - 1;
    // Guards the other side of the cap: more than 900,000 characters must still get through.
    EXPECT_GT(kept, 90);
    EXPECT_TRUE(first.endsWith(QStringLiteral("[log] %1 lines dropped: written faster than the log file keeps them\n")
                                   .arg(500 - kept)
                                   .toUtf8()));

    // The next interval starts with room again, and without a note.
    sink.write("after");
    runTask(sink.flush());
    // "them" is the end of the first note, so a second note in between would break this match.
    EXPECT_TRUE(readAll(live()).endsWith("them\nafter\n"));
    runTask(sink.close());
}

TEST(ApiLoggerBounds, AnOverlongMessageIsCutOnTheConsoleAndInTheFile) {
    const ApiLogger logger(LogLevel::debug);
    ::testing::internal::CaptureStdout();
    logger.error(QString(1'000'000, QLatin1Char('e')));
    const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    // The extra 100 characters cover the cut notice and whatever the logger prints around the
    // message.
    EXPECT_LT(out.size(), logbounds::kMaxLineChars + 100);
    EXPECT_TRUE(out.contains("…[cut, 1000000 characters in all]"));
}

TEST(LogCut, CutsKeepWholeCharacters) {
    // The limit counts UTF-16 units of kept text. The notice is added on top of it and names the
    // full length, so 12 characters with a limit of 10 give ten characters and "12".
    struct Case {
        QString text;
        qsizetype max;
        QString expected;
    };
    // The face fills units 2 and 3. A limit of 3 falls between them and the cut moves back to
    // "ab", while a limit of 4 keeps it whole.
    const QString emoji = QStringLiteral("ab\U0001F600cd");  // the face is two UTF-16 units
    const Case cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"0123456789AB", 10, "0123456789 …[cut, 12 characters in all]"},
        {emoji, 3, "ab …[cut, 6 characters in all]"},  // not half of the pair
        {emoji, 4, QStringLiteral("ab\U0001F600 …[cut, 6 characters in all]")},
    };
    for (const Case &c : cases) EXPECT_EQ(cutForLog(c.text, c.max), c.expected) << c.text.toStdString() << " " << c.max;

    const QByteArray utf8 = QStringLiteral("жук").toUtf8();  // two bytes each
    EXPECT_EQ(cutUtf8ForLog(utf8, 6), "жук");
    // Three bytes hold the first letter and half of the second, so the cut goes back to two bytes;
    // the next case, with four, ends on a letter boundary.
    EXPECT_EQ(cutUtf8ForLog(utf8, 3), "ж …[cut, 6 bytes in all]");
    EXPECT_EQ(cutUtf8ForLog(utf8, 4), "жу …[cut, 6 bytes in all]");
}

// Runs after the tee test above: the tee, once installed, stays for the process.
TEST_F(FileLogTest, ADebugLineIsKeptOnlyWhereASinkTakesIt) {
    // Called here as well, so the result does not depend on the tee test having run in the same
    // process.
    installDebugPrintTee();
    const ApiLogger errorsOnly(LogLevel::error);
    const ApiLogger debug(LogLevel::debug);
    // Without a logger only the file could take the line, and the file is still off.
    EXPECT_FALSE(isDebugLineKept(nullptr));
    EXPECT_FALSE(isDebugLineKept(&errorsOnly));
    EXPECT_TRUE(isDebugLineKept(&debug));

    enable();  // the file takes the teed debug print
    EXPECT_TRUE(isDebugLineKept(nullptr));
    EXPECT_TRUE(isDebugLineKept(&errorsOnly));

    // With Qt's debug output off, nothing is printed, so nothing is kept.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    EXPECT_FALSE(isDebugLineKept(&debug));
    EXPECT_FALSE(isDebugLineKept(&errorsOnly));
    // Filter rules apply to the whole process; left in place, this one would silence debug output
    // in later tests.
    QLoggingCategory::setFilterRules(QString());

    // The file was the only taker for a debug line of the errors-only logger, so the answer turns
    // back to no.
    runTask(ApiLogger::disableFileLogging());
    EXPECT_FALSE(isDebugLineKept(&errorsOnly));
}
