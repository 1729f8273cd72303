/*
 * Checks what ApiLogger writes to standard output: which levels get through, the exact form of a
 * line, and the longer blocks for errors. printed() captures the output of one call, and the clock
 * handed to the logger either fixes the timestamp or counts how often it is read. Most texts are
 * compared whole, including indentation and the closing line break. The last test looks at the
 * logger that comes with the production configuration.
 */
#include "core/config/api_config.h"
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;

namespace {

// A clock that counts how often the time is read.
class CountingClock final : public Clock {
public:
    // Const like the method it overrides, which is why the counter it raises is mutable.
    QDateTime now() const override {
        ++reads;
        return QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    }
    qint64 monotonicMs() const override { return 0; }
    // This clock only answers now(); code that needs a timer would get a null pointer from it.
    std::unique_ptr<ClockTimer> createTimer() override { return nullptr; }
    mutable int reads = 0;
};

// GoogleTest allows one capture of standard output at a time, so the callable must not call
// printed() itself.
QString printed(const std::function<void()> &log) {
    ::testing::internal::CaptureStdout();
    log();
    return QString::fromStdString(::testing::internal::GetCapturedStdout());
}

} // namespace

TEST(ApiLogger, LevelFilteringDropsLinesBeforeTheTimeIsRead) {
    struct Case {
        LogLevel minimum;
        // The order matches the calls list in the loop below, where the same index i picks both
        // the call and its expected result.
        QList<bool> written;  // debug, info, warning, error
    };
    const std::vector<Case> cases = {
        {LogLevel::debug, {true, true, true, true}},
        {LogLevel::info, {false, true, true, true}},
        {LogLevel::warning, {false, false, true, true}},
        {LogLevel::error, {false, false, false, true}},
    };
    for (const auto &c : cases) {
        CountingClock clock;
        const ApiLogger logger(c.minimum, false, &clock);
        const std::vector<std::function<void()>> calls = {
            [&] { logger.debug("m"); }, [&] { logger.info("m"); }, [&] { logger.warning("m"); }, [&] { logger.error("m"); }};
        for (int i = 0; i < 4; ++i) {
            // Comparing the count around the call shows that a filtered line ends before its
            // timestamp is made, so a disabled level does not pay for one.
            const int readsBefore = clock.reads;
            const QString out = printed(calls[i]);
            EXPECT_EQ(!out.isEmpty(), c.written[i]) << int(c.minimum) << " call " << i;
            EXPECT_EQ(clock.reads > readsBefore, c.written[i]) << int(c.minimum) << " call " << i;
        }
    }
    // The interface names map to debug, info and error.
    CountingClock clock;
    // With info as the minimum, the debug name must stay silent while the other two print.
    const ApiLogger logger(LogLevel::info, false, &clock);
    const LoggerInterface &narrow = logger;
    EXPECT_TRUE(printed([&] { narrow.logDebug("m"); }).isEmpty());
    EXPECT_FALSE(printed([&] { narrow.logInfo("m"); }).isEmpty());
    EXPECT_FALSE(printed([&] { narrow.logErrorMessage("m"); }).isEmpty());
}

TEST(ApiLogger, LineFormat) {
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3, 42), Qt::UTC));
    // The clock holds UTC but the log shows local time, so the expected text is converted too and
    // the test does not depend on the machine's time zone.
    const QString time = clock.now().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
    // Seconds and milliseconds must be padded: 3 s and 42 ms read ":03.042", not ":3.42".
    ASSERT_TRUE(time.endsWith(":03.042"));
    const ApiLogger logger(LogLevel::debug, false, &clock);
    struct Case {
        std::function<void()> call;
        QString icon;
    };
    // The info and warning icons consist of two code points each, and both have to reach the
    // output for the line to match.
    const std::vector<Case> cases = {
        {[&] { logger.debug("hello"); }, QString::fromUtf8("🔍")},
        {[&] { logger.info("hello"); }, QString::fromUtf8("\u2139\uFE0F")},
        {[&] { logger.warning("hello"); }, QString::fromUtf8("\u26A0\uFE0F")},
        {[&] { logger.error("hello"); }, QString::fromUtf8("❌")},
    };
    for (const auto &c : cases) EXPECT_EQ(printed(c.call), "[" + time + "] " + c.icon + " hello\n");
    // A multi-line message stays as it is; only its first line carries the prefix.
    EXPECT_EQ(printed([&] { logger.info("a\nb"); }), "[" + time + "] " + QString::fromUtf8("\u2139\uFE0F") + " a\nb\n");
}

TEST(ApiLogger, ErrorBlocks) {
    ManualClock clock;
    // Ends with the icon of an error line, and each block starts with the same icon, so a printed
    // block shows it twice.
    const QString prefix = "[" + clock.now().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "] ❌ ";
    QStringList trace25;
    // More frames than a block may hold, so the cut after ten can be seen.
    for (int i = 1; i <= 25; ++i) trace25 << QStringLiteral("#%1 frame").arg(i);
    // QJsonObject keeps its keys sorted, so "nested" is printed before "space" although it is
    // inserted second.
    const QJsonObject context{{"space", "s1"}, {"nested", QJsonObject{{"n", 1}}}};
    const NetworkException bare("Down");
    const NetworkException full("Down", {QString("E1"), QString("socket closed"), std::nullopt});

    struct Case {
        const char *name;
        bool verbose;
        const ApiException *exception;
        std::optional<QJsonObject> context;
        std::optional<QString> trace;
        QString block;
    };
    // Verbose changes two things here: the context is spread over several lines, and a stack trace
    // is printed at all. The second row passes a trace and an empty context with verbose off, and
    // neither leaves a heading. Trace lines are each indented by three spaces, but in the pretty
    // context only the opening brace gets that indent, so the final brace stands at the left edge.
    // Of the 25 frames the first ten remain, with no mark for the rest.
    const std::vector<Case> cases = {
        {"message only", false, nullptr, std::nullopt, std::nullopt, "❌ ERROR: Failed\n"},
        {"exception without code or cause", false, &bare, QJsonObject{}, QString("#1 a"),
         "❌ ERROR: Failed\n   Type: NetworkException\n   Message: Down\n"},
        {"exception with code and cause", false, &full, std::nullopt, std::nullopt,
         "❌ ERROR: Failed\n   Type: NetworkException\n   Message: Down\n   Code: E1\n   Original: socket closed\n"},
        {"compact context", false, nullptr, context, std::nullopt,
         "❌ ERROR: Failed\n   Context:\n   {\"nested\":{\"n\":1},\"space\":\"s1\"}\n"},
        {"pretty context", true, nullptr, context, std::nullopt,
         "❌ ERROR: Failed\n   Context:\n   {\n   \"nested\": {\n      \"n\": 1\n   },\n   \"space\": \"s1\"\n}\n"},
        {"short trace", true, nullptr, std::nullopt, QString("#1 a\n#2 b"),
         "❌ ERROR: Failed\n   Stack trace:\n   #1 a\n   #2 b\n"},
        {"long trace is cut at 10 lines", true, nullptr, std::nullopt, trace25.join('\n'),
         "❌ ERROR: Failed\n   Stack trace:\n   #1 frame\n   #2 frame\n   #3 frame\n   #4 frame\n   #5 frame\n"
         "   #6 frame\n   #7 frame\n   #8 frame\n   #9 frame\n   #10 frame\n"},
    };
    for (const auto &c : cases) {
        // The highest minimum level still lets these blocks through, since they count as errors.
        const ApiLogger logger(LogLevel::error, c.verbose, &clock);
        // The block ends with a line break and the print adds one.
        EXPECT_EQ(printed([&] { logger.logError("Failed", c.exception, c.context, c.trace); }), prefix + c.block + "\n")
            << c.name;
    }
}

TEST(ApiLogger, CompiledInLoggerLetsOnlyErrorsThrough) {
    const ApiConfig config = ApiConfig::production();
    // Stops the test here if there is no logger, because the lines below dereference it.
    ASSERT_TRUE(config.logger);
    EXPECT_EQ(config.logger->level(), LogLevel::error);
    EXPECT_FALSE(config.logger->verbose());
    EXPECT_TRUE(printed([&] { config.logger->info("quiet"); }).isEmpty());
    // Only the end of the line is compared, because this logger's timestamp does not come from a
    // clock the test controls.
    EXPECT_TRUE(printed([&] { config.logger->error("loud"); }).endsWith(QString::fromUtf8("❌ loud\n")));
}
