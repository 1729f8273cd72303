// The sounds page's holder against a scripted catalog: the poll while a sound is processed, what it
// publishes, deletions the service no longer knows, the local quota, the replacement of a failed
// sound and the page's space changing under a running load.
#include "core/events/event_bus.h"
#include "domain/entities/soundboard_exception.h"
#include "domain/events/call_events.h"
#include "domain/use_cases/soundboard/load_soundboard_catalog_use_case.h"
#include "presentation/providers/soundboard/soundboard_management_provider.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "scripted_file_repository.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

SoundboardSound managedSound(const QString &id, SoundboardSoundStatus status) {
    SoundboardSound sound;
    sound.id = id;
    sound.name = id;
    sound.emoji = QStringLiteral("🔔");
    sound.type = SoundboardSoundType::custom;
    sound.status = status;
    sound.durationMs = 1500;
    return sound;
}

// Answers lists with `catalog` (or `listError`), deletions with `deleteError` when set.
struct ScriptedSoundboardRepository final : SoundboardRepository {
    SoundboardCatalog catalog;
    std::optional<SoundboardException> listError;
    std::optional<SoundboardException> deleteError;
    int lists = 0;
    QStringList deleted;
    QStringList registered;

    QCoro::Task<SoundboardCatalog> listCatalog(std::optional<QString>, std::optional<QString>) override {
        ++lists;
        if (listError) throw *listError;
        SoundboardCatalog answer = catalog;  // co_return moves from what it is given
        co_return answer;
    }
    QCoro::Task<SoundboardPlayback> playSound(QString, QString, std::optional<QString>) override { co_return SoundboardPlayback{}; }
    QCoro::Task<> stopPlayback(QString, std::optional<QString>) override { co_return; }
    QCoro::Task<SoundboardSound> registerSound(QString, QString, QString name, QString, double offset) override {
        registered << name;
        SoundboardSound sound = managedSound(QStringLiteral("new-%1").arg(registered.size()), SoundboardSoundStatus::pending);
        sound.volumeOffsetDb = offset;
        co_return sound;
    }
    QCoro::Task<SoundboardSound> updateSound(QString, QString id, QString, QString, std::optional<double>) override {
        co_return managedSound(id, SoundboardSoundStatus::ready);
    }
    QCoro::Task<QString> deleteSound(QString, QString id) override {
        deleted << id;
        if (deleteError) throw *deleteError;
        co_return id;
    }
};

// Lets queued bus deliveries and finished tasks run, without waiting for any time to pass.
void settleManagementEvents() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

class SoundboardManagementProviderTest : public ::testing::Test {
protected:
    ManualClock clock;
    EventBus bus;
    ScriptedSoundboardRepository repository;
    LoadSoundboardCatalogUseCase load{repository};
    UpdateSoundboardSoundUseCase update{repository};
    DeleteSoundboardSoundUseCase remove{repository};
    SoundboardManagementProvider holder{{&load, nullptr, &update, &remove, &bus, &clock}};
    QList<SoundboardCatalogChangeType> published;
    Subscription heard = bus.on<SoundboardCatalogChangedEvent>(
        [this](const SoundboardCatalogChangedEvent &e) { published << e.changeType; });

    void open() {
        holder.setSpaceId("space-1");
        holder.setCanManage(true);
        runTask(holder.loadCatalog());
    }
    // `page` on a catalog of one ready sound "a" and one failed "f", with room for `maxSounds`.
    void openWithAFailedSound(SoundboardManagementProvider &page, int maxSounds) {
        SoundboardLimits limits;
        limits.maxCustomSounds = maxSounds;
        repository.catalog.limits = limits;
        repository.catalog.custom = {managedSound("a", SoundboardSoundStatus::ready), managedSound("f", SoundboardSoundStatus::failed)};
        page.setSpaceId("space-1");
        page.setCanManage(true);
        runTask(page.loadCatalog());
    }

    // A page's holder that uploads through scripted files, and a small file for it to send.
    struct Uploading {
        explicit Uploading(SoundboardManagementProviderTest &t)
            : upload(files, t.repository), page({&t.load, &upload, &t.update, &t.remove, &t.bus, &t.clock}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write("RIFF....");
        }
        ScriptedFileRepository files;
        UploadSoundboardSoundUseCase upload;
        SoundboardManagementProvider page;
        QTemporaryDir folder;
        QString path = folder.path() + "/new.wav";
    };
};

} // namespace

TEST_F(SoundboardManagementProviderTest, PollsWhileASoundIsProcessedAndPublishesWhatChanged) {
    repository.catalog.custom = {managedSound("a", SoundboardSoundStatus::pending), managedSound("b", SoundboardSoundStatus::ready)};
    open();
    EXPECT_EQ(holder.statusName(), "ready");
    EXPECT_TRUE(holder.isPolling());
    EXPECT_EQ(holder.soundsModel()->data(holder.soundsModel()->index(0), SoundboardSoundsModel::ReasonRole), "Обрабатывается");

    clock.advance(3s);  // still pending: nothing to tell
    spinUntil([&] { return repository.lists == 2; });
    settleManagementEvents();
    EXPECT_TRUE(published.isEmpty());

    repository.catalog.custom = {managedSound("a", SoundboardSoundStatus::ready)};  // "b" went elsewhere
    clock.advance(3s);
    ASSERT_TRUE(spinUntil([&] { return published.size() == 2; }));
    EXPECT_EQ(published, (QList<SoundboardCatalogChangeType>{SoundboardCatalogChangeType::updated, SoundboardCatalogChangeType::deleted}));
    EXPECT_FALSE(holder.isPolling()) << "nothing is pending any more";
    clock.advance(9s);
    settleManagementEvents();
    EXPECT_EQ(repository.lists, 3);
}

TEST_F(SoundboardManagementProviderTest, ADeletionTheServiceNoLongerKnowsIsDone) {
    repository.catalog.custom = {managedSound("a", SoundboardSoundStatus::ready)};
    open();
    repository.deleteError = SoundboardException("Звук не найден.", "SOUNDBOARD_NOT_FOUND");
    EXPECT_TRUE(runTask(holder.deleteSound("a")));
    EXPECT_TRUE(holder.catalog().custom.isEmpty());
    EXPECT_EQ(holder.statusName(), "empty");
    EXPECT_TRUE(holder.errorMessage().isEmpty());

    repository.catalog.custom = {managedSound("b", SoundboardSoundStatus::ready)};
    runTask(holder.loadCatalog(false));
    repository.deleteError = SoundboardException("Нет прав", "SOUNDBOARD_FORBIDDEN");
    EXPECT_FALSE(runTask(holder.deleteSound("b")));
    EXPECT_EQ(holder.catalog().custom.size(), 1);
    EXPECT_EQ(holder.errorMessage(), "Нет прав");
}

TEST_F(SoundboardManagementProviderTest, QuotaCountsPendingAndReadyNotFailed) {
    SoundboardLimits limits;
    limits.maxCustomSounds = 2;
    repository.catalog.limits = limits;
    repository.catalog.custom = {managedSound("a", SoundboardSoundStatus::ready), managedSound("f", SoundboardSoundStatus::failed)};
    open();
    EXPECT_EQ(holder.quotaText(), "Звуки: 1 из 2");
    EXPECT_TRUE(holder.canAdd());
    repository.catalog.custom.append(managedSound("p", SoundboardSoundStatus::pending));
    runTask(holder.loadCatalog(false));
    EXPECT_TRUE(holder.isCustomSoundLimitReached());
    EXPECT_FALSE(holder.canAdd());
    EXPECT_FALSE(runTask(holder.uploadSound("/nowhere.wav", "a.wav", "audio/wav", "n", "🙂", std::nullopt)));
    EXPECT_EQ(holder.errorMessage(), "Достигнут лимит звуков");
}

TEST_F(SoundboardManagementProviderTest, LoadFailuresAndTheRightDecideTheStatus) {
    repository.listError = SoundboardException("off", "SOUNDBOARD_DISABLED", std::nullopt, true);
    open();
    EXPECT_EQ(holder.statusName(), "unavailable");
    repository.listError = SoundboardException("boom", "INTERNAL");
    runTask(holder.loadCatalog());
    EXPECT_EQ(holder.statusName(), "error");
    EXPECT_EQ(holder.errorMessage(), "boom");

    holder.setCanManage(false);
    runTask(holder.loadCatalog());
    EXPECT_EQ(holder.statusName(), "forbidden");
    EXPECT_EQ(repository.lists, 2) << "nothing is asked without the right";
}

TEST_F(SoundboardManagementProviderTest, ChangesOfOtherSpacesAndUnreadableOnesAreIgnored) {
    open();
    const QJsonObject sound{{"id", "x"}, {"sound_type", "custom"}, {"status", "ready"}, {"name", "X"}};
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::added, "space-2", sound));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::added, "space-1", std::nullopt));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::deleted, "space-1"));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::added, "space-1", QJsonObject{{"id", "y"}, {"name", 5}}));
    bus.emit(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::added, "space-1", sound));
    ASSERT_TRUE(spinUntil([&] { return !holder.catalog().custom.isEmpty(); }));
    settleManagementEvents();
    ASSERT_EQ(holder.catalog().custom.size(), 1);
    EXPECT_EQ(holder.catalog().custom.first().name, "X");
}

// A new file for a failed sound: the failed one goes first, and only then is anything sent; the
// replacement is not held to the local quota, which a plain upload at the limit is.
TEST_F(SoundboardManagementProviderTest, AFailedSoundIsReplacedOnlyOnceItsDeletionWentThrough) {
    Uploading up(*this);
    SoundboardManagementProvider &replacing = up.page;
    ScriptedFileRepository &files = up.files;
    const QString &path = up.path;
    openWithAFailedSound(replacing, 1);

    // At the limit a plain upload is refused here and sends nothing.
    EXPECT_FALSE(runTask(replacing.uploadSound(path, "new.wav", "audio/wav", "Новый", "🙂", 3.0)));
    EXPECT_EQ(replacing.errorMessage(), "Достигнут лимит звуков");
    EXPECT_TRUE(files.log.isEmpty());

    // The deletion refused: the failed sound stays and nothing is sent.
    repository.deleteError = SoundboardException("Нет прав", "SOUNDBOARD_FORBIDDEN");
    EXPECT_FALSE(runTask(replacing.replaceFailedSound("f", path, "new.wav", "audio/wav", "Новый", "🙂", 3.0)));
    EXPECT_EQ(replacing.errorMessage(), "Нет прав");
    EXPECT_TRUE(replacing.catalog().find("f").has_value());
    EXPECT_TRUE(files.log.isEmpty());
    EXPECT_TRUE(repository.registered.isEmpty());

    // Deleted, then uploaded past the quota; no volume range in the limits, so the offset sent is 0.
    repository.deleteError.reset();
    published.clear();
    EXPECT_TRUE(runTask(replacing.replaceFailedSound("f", path, "new.wav", "audio/wav", "Новый", "🙂", 3.0)));
    EXPECT_EQ(files.log, QStringList({"reserve new.wav", "put f1", "confirm f1"}));
    EXPECT_EQ(repository.registered, QStringList{"Новый"});
    EXPECT_FALSE(replacing.catalog().find("f").has_value());
    ASSERT_TRUE(replacing.catalog().find("new-1").has_value());
    EXPECT_EQ(replacing.catalog().find("new-1")->volumeOffsetDb, 0.0);
    settleManagementEvents();
    EXPECT_EQ(published, QList<SoundboardCatalogChangeType>({SoundboardCatalogChangeType::deleted, SoundboardCatalogChangeType::added}));
}

// What the page's editor sends comes back to a reopened editor when sending it fails: a new sound
// and a replacing one with their results as drafts, an edit never (its page is not reopened).
TEST_F(SoundboardManagementProviderTest, OnlyAFailedNewOrReplacingSoundReopensTheEditor) {
    Uploading up(*this);
    SoundboardManagementProvider &page = up.page;
    openWithAFailedSound(page, 2);
    const QVariantMap result{{"path", up.path},      {"fileName", "new.wav"}, {"mimeType", "audio/wav"},
                             {"name", "Новый"},   {"emoji", "🙂"},         {"sourcePath", up.folder.path() + "/picked.wav"},
                             {"trimStartMs", 1000}, {"trimEndMs", 4000}};

    struct Case {
        const char *what;
        std::function<void()> act;
        bool ok;
        QString reopenedFor;  // the sound id the editor reopens for; none when it stays closed
        bool reupload;
        QString error;
    };
    const std::vector<Case> cases{
        {"a replacement whose deletion is refused",
         [&] {
             repository.deleteError = SoundboardException("Нет прав", "SOUNDBOARD_FORBIDDEN");
             page.replace("f", result);
         },
         false, "f", true, "Нет прав"},
        {"an edit of a sound that is not ready", [&] { page.edit("f", result); }, false, {}, false, "Можно редактировать только готовый звук"},
        {"a new sound that goes through", [&] { page.add(result); }, true, {}, false, "Звук отправлен на обработку"},
        {"a new sound past the space's quota", [&] { page.add(result); }, false, "", false, "Достигнут лимит звуков"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy finished(&page, &SoundboardManagementProvider::actionFinished);
        QSignalSpy reopened(&page, &SoundboardManagementProvider::editorReopenRequested);
        c.act();
        ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.first().at(0).toBool(), c.ok);
        EXPECT_EQ(finished.first().at(1).toString(), c.error);
        if (c.reopenedFor.isNull()) {
            EXPECT_EQ(reopened.count(), 0);
        } else {
            ASSERT_EQ(reopened.count(), 1);
            EXPECT_EQ(reopened.first().at(0).toString(), c.reopenedFor);
            EXPECT_EQ(reopened.first().at(1).toBool(), c.reupload);
            EXPECT_EQ(reopened.first().at(2).toMap(), result) << "the editor's result, untouched, as its draft";
            EXPECT_EQ(reopened.first().at(3).toString(), c.error);
        }
        repository.deleteError.reset();
    }
}

// A picked file goes out only when it fits: under the service's limit when it names one, and under
// the client's own ceiling when it does not. A refused file is not even reserved.
TEST_F(SoundboardManagementProviderTest, AFileAboveTheLimitOrTheCeilingIsNotSent) {
    using Upload = UploadSoundboardSoundUseCase;
    struct Case {
        const char *what;
        qint64 fileSize;
        std::optional<qint64> serviceLimit;
        bool sent;
    };
    const std::vector<Case> cases{
        {"at the service's limit", 1000, 1000, true},
        {"one byte above the service's limit", 1001, 1000, false},
        {"at the ceiling, the service naming none", Upload::kSoundFileCeiling, std::nullopt, true},
        {"one byte above the ceiling, the service naming none", Upload::kSoundFileCeiling + 1, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFileRepository files;
        Upload upload(files, repository);
        QTemporaryDir folder;
        const QString path = folder.path() + "/picked.wav";
        QFile file(path);
        // Sparse: the size is what counts, and no test writes 100 MB.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.fileSize));
        file.close();
        const Result<SoundboardSound> result = runTask(upload.execute(
            {"space-1", "Гонг", "🔔", UploadSource::fromFile(path), "picked.wav", "audio/wav", 0.0, c.serviceLimit}, {}, {}));
        EXPECT_EQ(result.isSuccess(), c.sent) << (result.isFailure() ? result.error().message().toStdString() : "");
        if (c.sent) {
            EXPECT_EQ(files.putSizes.value("f1"), c.fileSize)
                << "the whole file goes out, read from its source";
        } else {
            EXPECT_EQ(result.error().message(), QStringLiteral("Размер файла слишком большой."));
            EXPECT_TRUE(files.log.isEmpty()) << files.log.join(", ").toStdString();
        }
    }
}
