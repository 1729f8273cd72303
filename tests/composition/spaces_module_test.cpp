/*
 * Registers the spaces area over a core of fakes and checks both outcomes: the area resolves to
 * shared instances, or registration fails naming the missing service. Each test first fills the
 * process-wide locator through registerCore, then adds the user space tags and after them the
 * spaces area, which needs the tags' use case to be there already. Failures arrive as
 * std::logic_error and are turned into text, so a test can search for the name of the missing
 * type.
 */
#include "core/config/api_config.h"
#include "composition/spaces_module.h"
#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/session/session_scope.h"
#include "data/datasources/websocket/frame_router.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "domain/use_cases/spaces/upload_space_avatar_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"

#include "fake_connection_manager.h"
#include "fake_websocket_client.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Reads find nothing and writes are dropped, so no stored value can influence a test.
class NullStorage final : public StorageRepository {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

class SpacesModuleTest : public ::testing::Test {
protected:
    ServiceLocator &locator = ServiceLocator::instance();
    void SetUp() override { locator.reset(); }
    void TearDown() override { locator.reset(); }

    // Registers what the area expects to find beforehand. The flag leaves out the
    // ConnectionManager alone, so a failure in that setup can be put down to this one gap.
    void registerCore(bool withoutConnection = false) {
        locator.registerSingleton<SessionScope>(std::make_shared<SessionScope>());
        locator.registerSingleton<ApiConfig>(std::make_shared<ApiConfig>());
        // The router is built on a reference to this same client, which the locator keeps alive by
        // sharing ownership.
        auto client = std::make_shared<FakeWebSocketClient>();
        locator.registerSingleton<WebSocketClient>(client);
        locator.registerSingleton<FrameRouter>(std::make_shared<FrameRouter>(*client));
        locator.registerSingleton<ApiLogger>(std::make_shared<ApiLogger>());
        locator.registerSingleton<EventBus>(std::make_shared<EventBus>());
        locator.registerSingleton<StorageRepository>(std::make_shared<NullStorage>());
        if (!withoutConnection) locator.registerSingleton<ConnectionManager>(std::make_shared<FakeConnectionManager>());
        locator.registerSingleton<Clock>(std::make_shared<ManualClock>());
    }
};

// The text for a run without an exception contains none of the type names searched for, so a call
// that unexpectedly succeeds fails the assertion too.
std::string failureOf(const std::function<void()> &run) {
    try {
        run();
    } catch (const std::logic_error &e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST_F(SpacesModuleTest, BuildsEachHolderOnceAndSharesItsUseCases) {
    registerCore();
    registerUserSpaceTagsDependencies(locator);
    registerSpacesDependencies(locator);
    // Equal addresses from two lookups show that one instance is kept rather than a new one made
    // each time.
    EXPECT_EQ(&locator.get<SpacesProvider>(), &locator.get<SpacesProvider>());
    EXPECT_EQ(&locator.get<LoadSpacesUseCase>(), &locator.get<LoadSpacesUseCase>());
    EXPECT_TRUE(locator.isRegistered<SpaceTagsProvider>());
    EXPECT_TRUE(locator.isRegistered<SpaceMembersProvider>());
    EXPECT_TRUE(locator.isRegistered<CrossSpaceActivityProvider>());
    // The picture upload needs the avatar upload, asked for only when first used.
    EXPECT_NE(failureOf([&] { locator.get<UploadSpaceAvatarUseCase>(); }).find("AvatarUploader"), std::string::npos);
}

TEST_F(SpacesModuleTest, FailsAtOnceWithoutWhatItNeeds) {
    // The core is complete here and only the tags registration is skipped, so the failure has to
    // name its use case.
    registerCore();
    EXPECT_NE(failureOf([&] { registerSpacesDependencies(locator); }).find("GetUserSpaceTagsUseCase"), std::string::npos);
    // Starts over from an empty locator, so nothing registered before the first failure can
    // satisfy the second attempt.
    locator.reset();
    registerCore(true);
    registerUserSpaceTagsDependencies(locator);
    EXPECT_NE(failureOf([&] { registerSpacesDependencies(locator); }).find("ConnectionManager"), std::string::npos);
}
