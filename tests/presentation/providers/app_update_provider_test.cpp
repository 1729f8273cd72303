/*
 * Runs the update provider over the real update service and use case, with a local HTTP server, a
 * hand-driven clock and an installer that does nothing. offer() publishes a feed and the archive
 * it points to; a test then checks or downloads, and reads the status, texts and dialog buttons
 * that the provider shows. Timers wait for the clock to be advanced, while HTTP replies come
 * through the event loop, so tests wait for those with spinUntil().
 */
#include "core/logging/api_logger.h"
#include "domain/use_cases/updates/check_update_use_case.h"
#include "presentation/providers/app_update_provider.h"

#include "async_helpers.h"
#include "fake_http_server.h"
#include "manual_clock.h"
#include "zip_builder.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Lets a download run to its end without touching a real installation. It also reports no earlier
// failure, so each test starts without one.
class NullInstaller final : public UpdateInstaller {
public:
    void prepare(const QString &) override {}
    QCoro::Task<> restart() override { co_return; }
    std::optional<QString> takePreviousFailure() override { return std::nullopt; }
};

// The clock, the temporary folder and the server are declared before the service and the provider,
// and so outlive them. The service needs this because it holds a plain pointer to the clock.
class AppUpdateProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppUpdateService::Dependencies d;
        d.config.feedUrl = http.url("/desktop/updates.json").toString();
        d.logger = std::make_shared<ApiLogger>(LogLevel::error);
        d.clock = &clock;
        d.tempFolder = temp.path();
        d.programPath = "/opt/vintorra/vintorra_platform_ui";
        // The fixed installed version decides each outcome: the offered 2.6.0 (60) is newer, and a
        // feed with 2.5.58 (58) offers nothing new.
        d.readVersion = [] { return AppVersion{"2.5.58", "58"}; };
        d.installer = std::make_unique<NullInstaller>();
        service = std::make_shared<AppUpdateService>(std::move(d));
        provider = std::make_unique<AppUpdateProvider>(service, std::make_shared<CheckUpdateUseCase>(*service), clock,
                                                       true);
        // This also schedules the start-up check on the manual clock. It stays waiting in the
        // tests that never advance the clock, so it does not mix with the checks they start
        // themselves.
        runTask(provider->initialize());
    }

    void offer(bool mandatory) {
        // The archive's one entry has the same name as the program file in programPath.
        const QByteArray archive = buildZip({{"vintorra_platform_ui", "new", std::nullopt}});
        http.route("GET", "/a.zip", {200, {}, archive, true});
        http.routeJson("GET", "/desktop/updates.json",
                       QJsonDocument(QJsonObject{{"windows", QJsonObject{{"version", "2.6.0"}, {"build_number", "60"},
                                                                         {"download_url", http.url("/a.zip").toString()},
                                                                         {"release_notes", "Исправления"},
                                                                         {"mandatory", mandatory}}}})
                           .toJson());
    }

    ManualClock clock;
    QTemporaryDir temp;
    FakeHttpServer http;
    std::shared_ptr<AppUpdateService> service;
    std::unique_ptr<AppUpdateProvider> provider;
};

} // namespace

TEST_F(AppUpdateProviderTest, TheStartUpCheckRunsFiveSecondsAfterInitialisation) {
    offer(false);
    // The feed is still untouched at 4999 ms; the next millisecond completes the 5000 and starts
    // the request.
    clock.advance(4999ms);
    EXPECT_EQ(http.requestsTo("/desktop/updates.json").size(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return provider->status() == AppUpdateStatus::available; }));
    EXPECT_EQ(provider->version(), "2.6.0");
    EXPECT_EQ(provider->releaseNotes(), "Исправления");
}

TEST_F(AppUpdateProviderTest, ManualCheckOutcomes) {
    // One spy serves all three runs. Each run is awaited by the total number of signals, and its
    // result is then read at that run's index: whether an update was found, and the text to show
    // if not.
    QSignalSpy finished(provider.get(), &AppUpdateProvider::manualCheckFinished);
    offer(false);
    provider->runManualCheck();
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][0].toBool());

    http.routeJson("GET", "/desktop/updates.json", R"({"windows": {"version": "2.5.58", "build_number": "58"}})");
    provider->runManualCheck();
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 2; }));
    EXPECT_FALSE(finished[1][0].toBool());
    EXPECT_EQ(finished[1][1].toString(), "Установлена последняя версия (v2.5.58)");

    // A failed request also ends with false, but it has its own text and the error status, so it
    // cannot be taken for being up to date.
    http.route("GET", "/desktop/updates.json", {503, {}, "down", true});
    provider->runManualCheck();
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 3; }));
    EXPECT_FALSE(finished[2][0].toBool());
    EXPECT_EQ(finished[2][1].toString(), "Не удалось проверить обновления");
    EXPECT_EQ(provider->status(), AppUpdateStatus::error);
}

TEST_F(AppUpdateProviderTest, DownloadEndsReadyToRestartAndMirrorsTheService) {
    offer(false);
    runTask(provider->checkForUpdates());
    ASSERT_EQ(provider->dialogButtons(), QStringList({"later", "update"}));
    // Held as a running task and not awaited at once, so that the test can look at the state in
    // the middle of the download.
    Pending<void> download(provider->downloadUpdate());
    EXPECT_EQ(provider->status(), AppUpdateStatus::downloading);
    EXPECT_EQ(provider->dialogButtons(), QStringList({"busy"}));
    ASSERT_TRUE(spinUntil([&] { return download.done(); }));
    EXPECT_EQ(provider->status(), AppUpdateStatus::readyToRestart);
    EXPECT_EQ(provider->progress(), 100);
    EXPECT_EQ(provider->dialogButtons(), QStringList({"restart"}));
    EXPECT_EQ(clock.activeTimerCount(), 1);  // only the start-up check; the mirror timer is gone
}

TEST_F(AppUpdateProviderTest, DialogTitleAndButtonsFollowMandatory) {
    offer(true);
    runTask(provider->checkForUpdates());
    EXPECT_EQ(provider->dialogTitle(), "Обязательное обновление");
    EXPECT_EQ(provider->dialogButtons(), QStringList({"update"}));
    // The spy starts after the check, so a signal counted below could come only from dismiss(),
    // which does nothing for a mandatory update.
    QSignalSpy changed(provider.get(), &AppUpdateProvider::changed);
    provider->dismiss();
    EXPECT_EQ(changed.size(), 0);
    // The feed stays as it was and only the archive fails. The dialog then offers a retry, and
    // still no way to put a mandatory update off.
    http.route("GET", "/a.zip", {500, {}, {}, true});
    runTask(provider->downloadUpdate());
    EXPECT_EQ(provider->errorText(), "Ошибка загрузки архива");
    EXPECT_EQ(provider->dialogButtons(), QStringList({"retry"}));
}
