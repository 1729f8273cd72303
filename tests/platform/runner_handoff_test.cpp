/*
 * Runs the built program as two real processes and checks that the later one passes its invite
 * link to the earlier one and exits with 0. Both get the same environment, and the test follows
 * the first through its output: one marker shows that it is up, a log line shows that the link
 * arrived. The second is started only after the first marker, otherwise there would be nobody to
 * hand the link to.
 */
#include "support/async_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vintorra::testing::spinUntil;

namespace {

// The real program, started twice on the offscreen platform: the second start carries an invite
// link, hands it to the first and ends with 0 without opening a window.
class RunnerHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = QDir(QCoreApplication::applicationDirPath()).filePath("../src/runner/vintorra_platform_ui");
        // The skip leaves SetUp and the test body is not run, but TearDown still is; it then finds
        // two processes that were never started.
        if (!QFileInfo::exists(program)) GTEST_SKIP() << "runner not built";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("VINTORRA_FIRST_FRAME_MARKER", "1");
        // A private runtime folder: neither a client running elsewhere nor another test run is
        // reached.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        first.setProcessEnvironment(env);
        second.setProcessEnvironment(env);
        // With both streams merged, the markers are found whether they go to stdout or to stderr.
        first.setProcessChannelMode(QProcess::MergedChannels);
        second.setProcessChannelMode(QProcess::MergedChannels);
    }
    void TearDown() override {
        // Nothing in the test ends the first process, and a failed assertion can leave the second
        // running too, so both are stopped here.
        for (QProcess *p : {&second, &first}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString program;
    QTemporaryDir runtime;
    QProcess first;
    QProcess second;
    QByteArray firstOutput;
};

TEST_F(RunnerHandoffTest, SecondStartWithALinkHandsItToTheFirstAndExitsZero) {
    first.start(program, {});
    ASSERT_TRUE(spinUntil([&] {
        // readAll drains the process, so the pieces are gathered in one buffer; a marker split
        // between two reads is still found.
        firstOutput += first.readAll();
        return firstOutput.contains("VINTORRA_FIRST_FRAME") || first.state() == QProcess::NotRunning;
    }, 60000)) << firstOutput.toStdString();
    ASSERT_TRUE(firstOutput.contains("VINTORRA_FIRST_FRAME")) << firstOutput.toStdString();

    second.start(program, {"--flag", "QUORVALIN://invite/HandedOver42"});
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAll().contains("VINTORRA_FIRST_FRAME")) << "the second start opens no window";

    ASSERT_TRUE(spinUntil([&] {
        firstOutput += first.readAll();
        return firstOutput.contains("DesktopDeepLinkHandler: invite link received");
    }, 30000)) << firstOutput.toStdString();
    EXPECT_TRUE(firstOutput.contains("DesktopDeepLinkHandler: invite link received (initial: false)"));
    EXPECT_FALSE(firstOutput.contains("HandedOver42")) << "the token is never printed";
}

} // namespace
