// Shared entry point of every test executable: a GUI application on the offscreen platform, so
// Qt Quick, fonts and timers behave as in the product, then GoogleTest.
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Repeats every failed check's place and message once more at the very end. A run's log is often
// seen only by its tail (CI keeps the last lines), where GoogleTest names the failed tests alone;
// the check that failed is then far above, among thousands of lines of the media's own logging.
class FailureRecap : public ::testing::EmptyTestEventListener {
public:
    // The test's name is taken when it starts: asking GoogleTest during a result would deadlock.
    void OnTestStart(const ::testing::TestInfo &test) override {
        m_current = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo &) override { m_current = "(outside a test)"; }
    void OnTestPartResult(const ::testing::TestPartResult &result) override {
        if (!result.failed()) return;
        // One line each, so that a log's tail keeps as many as it can.
        std::string line = m_current;
        line.append(" at ").append(result.file_name() ? result.file_name() : "?");
        line.append(":").append(std::to_string(result.line_number())).append(": ");
        std::string message = result.message();
        for (char &c : message)
            if (c == '\n') c = ' ';
        constexpr std::size_t kKept = 600;
        if (message.size() > kKept) {
            message.resize(kKept);
            message.append("…");
        }
        line.append(message);
        m_failures.push_back(std::move(line));
    }
    void OnTestProgramEnd(const ::testing::UnitTest &) override {
        if (m_failures.empty()) return;
        std::fprintf(stdout, "\nFailed checks, once more:\n");
        for (const std::string &failure : m_failures) std::fprintf(stdout, "  %s\n", failure.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_current = "(outside a test)";
    std::vector<std::string> m_failures;
};

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // Keep test output readable; components still log through the same handlers.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // What the program keeps in its data folder (the sound cache, for one) goes to a folder of this
    // run, removed at its end, not to the user's. The cache folder stays: GStreamer keeps its plug-in
    // registry there, and building it anew would cost every test program seconds.
    QTemporaryDir dataHome;
    if (dataHome.isValid()) qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("QuorvalinTests"));
    QGuiApplication::setOrganizationName(QStringLiteral("QuorvalinTests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureRecap);
    return RUN_ALL_TESTS();
}
