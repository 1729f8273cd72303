/*
 * Runs AppUpdateService through its whole path, from reading the feed to downloading, checking and
 * unpacking the archive and handing a folder to an installer. The network is a local fake server,
 * time is a manual clock, and the installer only records what it is given. A test publishes a
 * feed, calls check() and, where it needs the download, runs downloadAndInstall() afterwards,
 * which takes no arguments and so depends on that earlier check. A failed check throws as well as
 * setting the error state, while a failed download is visible only through status() and
 * errorText().
 */
#include "core/exceptions/api_exception.h"
#include "core/logging/api_logger.h"
#include "data/services/updater/app_update_service.h"

#include "async_helpers.h"
#include "fake_http_server.h"
#include "manual_clock.h"
#include "zip_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class RecordingInstaller final : public UpdateInstaller {
public:
    void prepare(const QString &folder) override {
        if (failPrepare) throw std::runtime_error("disk full");
        preparedFolder = folder;
    }
    QCoro::Task<> restart() override {
        ++restarts;
        co_return;
    }
    // std::exchange hands out the note and clears it in one step, so a second call returns
    // nothing.
    std::optional<QString> takePreviousFailure() override { return std::exchange(previousFailure, std::nullopt); }

    // Stays empty until prepare() runs, so an empty value after a download shows that the service
    // stopped before the hand-over.
    std::optional<QString> preparedFolder;
    std::optional<QString> previousFailure;
    bool failPrepare = false;
    int restarts = 0;
};

class AppUpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override { makeService(http.url("/desktop/updates.json").toString()); }

    // Can be called again within a test: the new service replaces the old one, and the installer
    // pointer moves to the new recorder, so neither state nor a prepared folder carries over.
    void makeService(const QString &feedUrl) {
        auto installer = std::make_unique<RecordingInstaller>();
        // The raw pointer has to be taken before the unique_ptr is moved into the dependencies.
        // The local variable hides the member of the same name, hence this->.
        this->installer = installer.get();
        AppUpdateService::Dependencies d;
        d.config.feedUrl = feedUrl;
        d.logger = std::make_shared<ApiLogger>(LogLevel::error);
        d.clock = &clock;
        d.tempFolder = temp.path();
        d.programPath = "C:\\Program Files\\Vintorra\\vintorra_platform_ui.exe";
        // The installed build is 58 in every test here, so build 60 from entry() counts as newer.
        d.readVersion = [] { return AppVersion{"2.5.58", "58"}; };
        d.installer = std::move(installer);
        service = std::make_unique<AppUpdateService>(std::move(d));
        // Start-up work is finished before a test makes its first check.
        runTask(service->initialize());
    }

    // Puts the object under the "windows" key, the part of the feed these tests expect the service
    // to read.
    void feed(const QJsonObject &windows) {
        http.routeJson("GET", "/desktop/updates.json", QJsonDocument(QJsonObject{{"windows", windows}}).toJson());
    }

    // Size and digest are computed from the given bytes, so the entry is consistent as long as the
    // server sends the same bytes. Failure tests start from this valid entry and spoil one thing.
    QJsonObject entry(const QByteArray &archive, const QString &path = "/files/Vintorra-2.6.0.zip") {
        return QJsonObject{{"version", "2.6.0"}, {"build_number", "60"},
                           {"download_url", http.url(path).toString()}, {"file_size", archive.size()},
                           {"sha256", QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())}};
    }

    // The program name is in capitals and one folder down, unlike the lower-case name in
    // programPath, so a plain exact match at the top level would not find it.
    QByteArray goodArchive() {
        return buildZip({{"Vintorra/VINTORRA_PLATFORM_UI.EXE", "new build", std::nullopt},
                         {"Vintorra/data/x.dll", "lib", std::nullopt}});
    }

    std::optional<AppUpdateInfo> check() { return runTask(service->checkForUpdates()); }

    // The ASSERT_TRUE ends only this helper, not the calling test. If no update is found the
    // download is skipped, and the caller's own expectations still run.
    void checkAndDownload(const QJsonObject &windows, const QByteArray &body, bool contentLength = true,
                          const QString &path = "/files/Vintorra-2.6.0.zip") {
        feed(windows);
        http.route("GET", path, {200, {{"Content-Type", "application/zip"}}, body, contentLength});
        ASSERT_TRUE(check());
        runTask(service->downloadAndInstall());
    }

    // Members are destroyed in reverse order, so the service goes before the clock it points to
    // and before the server and folder it uses.
    ManualClock clock;
    QTemporaryDir temp;
    FakeHttpServer http;
    // Not owned: it points at the recorder that was moved into the current service.
    RecordingInstaller *installer = nullptr;
    std::unique_ptr<AppUpdateService> service;
};

} // namespace

TEST_F(AppUpdateServiceTest, ANewerBuildIsAvailable) {
    feed(entry(goodArchive()));
    const auto info = check();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "2.6.0");
    EXPECT_EQ(service->status(), AppUpdateStatus::available);
    EXPECT_TRUE(service->latestUpdate());
}

TEST_F(AppUpdateServiceTest, TheSameBuildOrAFeedWithoutWindowsIsNoUpdate) {
    feed(QJsonObject{{"version", "2.5.58"}, {"build_number", "58"}});
    EXPECT_FALSE(check());
    EXPECT_EQ(service->status(), AppUpdateStatus::none);
    // A feed that is valid but has no "windows" entry means no update, not an error, even if
    // another platform lists 9.9.9.
    http.routeJson("GET", "/desktop/updates.json", R"({"linux": {"version": "9.9.9"}})");
    EXPECT_FALSE(check());
    EXPECT_EQ(service->status(), AppUpdateStatus::none);
}

TEST_F(AppUpdateServiceTest, AFeedThatCannotBeReadIsAFailureNotUpToDate) {
    struct Case {
        const char *what;
        int status;
        QByteArray body;
    };
    // The 500 answer carries "{}", a readable object, so only the status code can make that case
    // fail. "[1]" is valid JSON but not an object.
    const Case cases[] = {{"server error", 500, "{}"}, {"not JSON", 200, "<html>"}, {"not an object", 200, "[1]"}};
    for (const Case &c : cases) {
        http.route("GET", "/desktop/updates.json", {c.status, {}, c.body, true});
        try {
            check();
            // Reached only when check() returns normally, which would mean an unreadable feed
            // passed for "up to date".
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const UnknownApiException &e) {
            EXPECT_EQ(e.message(), "Не удалось проверить обновления") << c.what;
        }
        EXPECT_EQ(service->status(), AppUpdateStatus::error) << c.what;
        EXPECT_EQ(service->errorText(), QString("Не удалось проверить обновления")) << c.what;
    }
}

TEST_F(AppUpdateServiceTest, AWronglyTypedFieldFailsTheCheckWithItsText) {
    // 59 is higher than the installed 58, but it is a JSON number where text is required. The
    // value is not converted; the check fails, and the text has a prefix followed by details,
    // unlike the fixed text for an unreadable feed.
    http.routeJson("GET", "/desktop/updates.json", R"({"windows": {"version": "2.6.0", "build_number": 59}})");
    EXPECT_THROW(check(), UnknownApiException);
    EXPECT_EQ(service->status(), AppUpdateStatus::error);
    EXPECT_TRUE(service->errorText()->startsWith("Ошибка проверки обновлений: ")) << service->errorText()->toStdString();
}

TEST_F(AppUpdateServiceTest, APlainHttpFeedOffLoopbackIsNeverFetched) {
    // The feed address is part of the configuration, so a different one needs a new service.
    makeService("http://updates.quorvalin.app/desktop/updates.json");
    EXPECT_THROW(check(), UnknownApiException);
    EXPECT_EQ(service->status(), AppUpdateStatus::error);
}

TEST_F(AppUpdateServiceTest, DownloadChecksAndUnpacksTheArchiveThenHandsTheProgramFolderOn) {
    const QByteArray archive = goodArchive();
    // The same bytes go into the entry and the answer, so size and digest agree.
    checkAndDownload(entry(archive), archive);
    EXPECT_EQ(service->status(), AppUpdateStatus::readyToRestart);
    EXPECT_EQ(service->progress(), 100);
    ASSERT_TRUE(installer->preparedFolder);
    // The program is found by name without regard to case, at any depth.
    EXPECT_TRUE(installer->preparedFolder->endsWith("/Vintorra")) << installer->preparedFolder->toStdString();
    // A second file next to the program shows that the whole folder was unpacked, not just the
    // executable.
    EXPECT_TRUE(QFile::exists(*installer->preparedFolder + "/data/x.dll"));
    // The downloaded archive is still in the temporary folder once the update is ready.
    EXPECT_TRUE(QFile::exists(temp.filePath("app-update.zip")));
}

TEST_F(AppUpdateServiceTest, DownloadFailuresEndInTheErrorStateWithTheirText) {
    const QByteArray archive = goodArchive();
    struct Case {
        const char *what;
        // Receives a copy of the valid entry and returns it changed, so one case cannot affect the
        // next.
        std::function<QJsonObject(QJsonObject)> tweakFeed;
        // The last two cases serve a different archive from the one entry() measured. They drop
        // file_size and sha256, because otherwise the download check would fail first and
        // unpacking would never be reached.
        QByteArray body;
        // Status of the archive answer; the feed itself is always readable here.
        int status;
        // Tells the stages apart: one text covers fetching and verifying the archive, the other
        // covers unpacking it and finding the program.
        const char *userText;
    };
    const Case cases[] = {
        {"size smaller than announced", [&](QJsonObject e) { e["file_size"] = archive.size() + 10; return e; },
         archive, 200, "Ошибка загрузки архива"},
        {"size larger than announced", [&](QJsonObject e) { e["file_size"] = archive.size() - 10; return e; },
         archive, 200, "Ошибка загрузки архива"},
        {"digest mismatch", [&](QJsonObject e) { e["sha256"] = QString(64, 'a'); return e; }, archive, 200,
         "Ошибка загрузки архива"},
        {"http error", [](QJsonObject e) { return e; }, archive, 404, "Ошибка загрузки архива"},
        {"plain http download off loopback",
         [](QJsonObject e) { e["download_url"] = "http://cdn.quorvalin.app/a.zip"; return e; }, archive, 200,
         "Ошибка загрузки архива"},
        {"zip-slip archive",
         [](QJsonObject e) { e.remove("file_size"); e.remove("sha256"); return e; },
         buildZip({{"../../vintorra_platform_ui.exe", "evil", std::nullopt}}), 200, "Ошибка установки обновления"},
        {"program missing",
         [](QJsonObject e) { e.remove("file_size"); e.remove("sha256"); return e; },
         buildZip({{"other.exe", "x", std::nullopt}}), 200, "Ошибка установки обновления"},
    };
    for (const Case &c : cases) {
        // A fresh service per case, so an error left by the previous case cannot satisfy the
        // expectations.
        makeService(http.url("/desktop/updates.json").toString());
        feed(c.tweakFeed(entry(archive)));
        // Sets the same path again for each case and relies on the newest answer being the one
        // served.
        http.route("GET", "/files/Vintorra-2.6.0.zip", {c.status, {}, c.body, true});
        ASSERT_TRUE(check()) << c.what;
        runTask(service->downloadAndInstall());
        EXPECT_EQ(service->status(), AppUpdateStatus::error) << c.what;
        EXPECT_EQ(service->errorText(), QString(c.userText)) << c.what;
        EXPECT_FALSE(installer->preparedFolder) << c.what;
    }
    // The bad entry climbs two levels. From a folder directly inside the temporary one, that would
    // land beside the temporary folder, which is where this looks.
    EXPECT_FALSE(QFile::exists(QDir(temp.path()).absoluteFilePath("../vintorra_platform_ui.exe")));
}

TEST_F(AppUpdateServiceTest, ARedirectOffHttpsIsNotFollowed) {
    const QByteArray archive = goodArchive();
    http.route("GET", "/files/moved.zip", {302, {{"Location", "http://cdn.quorvalin.app/a.zip"}}, {}, true});
    // The helper sets a route of its own, so it gets an unused path; passing "/files/moved.zip"
    // would overwrite the redirect.
    checkAndDownload(entry(archive, "/files/moved.zip"), {}, true, "/files/unused.zip");
    EXPECT_EQ(service->status(), AppUpdateStatus::error);
    EXPECT_EQ(service->errorText(), QString("Ошибка загрузки архива"));
}

TEST_F(AppUpdateServiceTest, ATarGzArchiveIsSavedUnderItsExtensionAndFailsToUnpack) {
    const QByteArray body("\x1f\x8b\x08 gzip");
    // Without file_size and sha256 there is nothing to compare, so these bytes get through the
    // download and fail only at unpacking.
    QJsonObject e{{"version", "2.6.0"}, {"build_number", "60"},
                  {"download_url", http.url("/files/build.tar.gz").toString()}};
    checkAndDownload(e, body, true, "/files/build.tar.gz");
    EXPECT_TRUE(QFile::exists(temp.filePath("app-update.tar.gz")));
    EXPECT_EQ(service->errorText(), QString("Ошибка установки обновления"));
}

TEST_F(AppUpdateServiceTest, WithoutAContentLengthProgressStaysAtZeroUntilTheEnd) {
    const QByteArray archive = goodArchive();
    QJsonObject e = entry(archive);
    e.remove("file_size");
    feed(e);
    // Together with the removed file_size this leaves the total unknown, so no percentage can be
    // worked out during the download.
    http.route("GET", "/files/Vintorra-2.6.0.zip", {200, {}, archive, false});
    ASSERT_TRUE(check());
    QList<double> seen;
    // Connected after check(), so the list holds only the changes made by the download.
    QObject::connect(service.get(), &AppUpdateService::stateChanged, [&] { seen.append(service->progress()); });
    runTask(service->downloadAndInstall());
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(seen.isEmpty());
    // Leaves out the last value, the only one allowed to differ from 0. With four values, indexes
    // 0 to 2 are checked.
    for (int i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], 0);
    EXPECT_EQ(service->status(), AppUpdateStatus::readyToRestart);
}

TEST(AppUpdateServiceFiles, ArchiveExtensionFromTheAddress) {
    // ".tar.gz" is kept as a whole, "zip-v2" is cut to ".zip", and an address with no extension or
    // no file name falls back to ".zip".
    const std::pair<const char *, const char *> cases[] = {
        {"https://x/a/Vintorra-2.6.0.zip", ".zip"}, {"https://x/build.tar.gz", ".tar.gz"},
        {"https://x/", ".zip"}, {"https://x/build.7z", ".7z"}, {"https://x/build.zip-v2", ".zip"},
        {"https://x/build", ".zip"},
    };
    for (const auto &[url, ext] : cases) EXPECT_EQ(AppUpdateService::archiveExtensionFor(url), ext) << url;
}

TEST_F(AppUpdateServiceTest, AFailedInstallOfThePreviousRunIsReportedAtStart) {
    // Builds its own service because makeService() calls initialize() itself, and the note must be
    // in place before that call.
    auto installer = std::make_unique<RecordingInstaller>();
    installer->previousFailure = "copy failed";
    AppUpdateService::Dependencies d;
    d.config.feedUrl = http.url("/desktop/updates.json").toString();
    d.logger = std::make_shared<ApiLogger>(LogLevel::error);
    d.clock = &clock;
    d.tempFolder = temp.path();
    d.readVersion = [] { return AppVersion{"2.5.58", "58"}; };
    d.installer = std::move(installer);
    AppUpdateService s(std::move(d));
    ::testing::internal::CaptureStdout();
    // Only initialize() runs while stdout is captured, so the message found must come from
    // start-up.
    runTask(s.initialize());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Previous update was not installed: copy failed"), std::string::npos) << printed;
    EXPECT_EQ(s.status(), AppUpdateStatus::error);
    EXPECT_TRUE(s.errorText()->startsWith("Не удалось установить обновление"));
}
