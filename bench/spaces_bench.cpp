// The member list and the space selector at the sizes the client must handle without a visible
// stall: a space of 10,000 members loaded page by page, filtered, and its profiles checked; a
// selector of many spaces whose activity changes; and a burst of "space.created" frames reaching
// the holder, the selector and the main screen's frame.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "domain/repositories/storage_repository.h"
#include "domain/use_cases/spaces/create_space_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "domain/use_cases/spaces/load_spaces_use_case.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/space_member_list_model.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/navigation/spaces_provider_list_source.h"
#include "presentation/screens/main_screen_model.h"
#include "presentation/widgets/spaces/space_list_model.h"
#include "presentation/widgets/spaces/space_selector_view_model.h"

#include "core/di/service_locator.h"
#include "fake_connection_manager.h"
#include "fake_start_sources.h"
#include "fake_websocket_client.h"
#include "frame_decoders.h"
#include "quiet_benchmark_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QSortFilterProxyModel>

#include <benchmark/benchmark.h>

using namespace vintorra;
using vintorra::testing::FakeConnectionManager;
using vintorra::testing::FakeWebSocketClient;

namespace {

constexpr int kMembers = 10000;

QString memberId(int n) { return QStringLiteral("u%1").arg(n, 6, 10, QLatin1Char('0')); }

// Every member as the service sends it, built once.
const QList<QJsonObject> &roster() {
    static const QList<QJsonObject> members = [] {
        QList<QJsonObject> out;
        for (int i = 0; i < kMembers; ++i)
            out.append({{"user_id", memberId(i)},
                        {"username", QStringLiteral("user%1").arg(i)},
                        {"first_name", QStringLiteral("Имя%1").arg(i)},
                        {"last_name", QStringLiteral("Фамилия%1").arg(i % 97)},
                        {"avatar_url", QStringLiteral("https://cdn.example/a/%1.png").arg(i)},
                        {"joined_at", "2025-05-01T10:00:00Z"}});
        return out;
    }();
    return members;
}

// "space.members": pages after the cursor, or the given ids.
QJsonObject membersReply(const FakeWebSocketClient::Request &request) {
    const QJsonObject p = *request.payload;
    QJsonArray page;
    if (p.contains("filter_user_ids")) {
        for (const auto &id : p.value("filter_user_ids").toArray()) page.append(roster().at(id.toString().mid(1).toInt()));
    } else {
        const QString after = p.value("after_user_id").toString();
        const int start = after.isEmpty() ? 0 : after.mid(1).toInt() + 1;
        const int limit = static_cast<int>(p.value("limit").toInteger());
        for (int i = start; i < std::min(kMembers, start + limit); ++i) page.append(roster().at(i));
    }
    return {{"payload", QJsonObject{{"members", page}}}};
}

// Runs a task that completes without waiting (every reply is scripted).
void finish(QCoro::Task<> task) {
    bool done = false;
    auto wrap = [](QCoro::Task<> t, bool &flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    };
    auto runner = wrap(std::move(task), done);
    while (!done) QCoreApplication::processEvents();
}

// The current space is not remembered in benchmarks.
struct NoStorage final : StorageRepository {
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

struct MembersFixture {
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    GetSpaceMembersUseCase getMembers{repo};
    EventBus bus;
    SpaceMembersProvider provider{bus, getMembers, nullptr};

    MembersFixture() { client.setHandler("space.members", membersReply); }

    void loadAll() {
        finish(provider.loadMembers("s1"));
        while (provider.hasMore()) finish(provider.loadMembers("s1", 100, true));
    }
};

} // namespace

// All 10,000 members, 100 pages of 100, into the holder and its list model.
static void BM_MembersLoad10k(benchmark::State &state) {
    for (auto _ : state) {
        MembersFixture f;
        f.loadAll();
        if (f.provider.members().size() != kMembers) state.SkipWithError("not all members loaded");
        benchmark::DoNotOptimize(f.provider.membersModel()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_MembersLoad10k)->Unit(benchmark::kMillisecond);

// Filtering the 10,000 rows by a typed text, as a list view's filter over the model does.
static void BM_MembersFilter10k(benchmark::State &state) {
    MembersFixture f;
    f.loadAll();
    QSortFilterProxyModel filter;
    filter.setSourceModel(f.provider.membersModel());
    filter.setFilterRole(SpaceMemberListModel::DisplayNameRole);
    filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
    const QStringList typed = {"и", "им", "имя", "имя1", "имя12", "имя123"};
    for (auto _ : state) {
        for (const QString &text : typed) {
            filter.setFilterFixedString(text);
            benchmark::DoNotOptimize(filter.rowCount());
        }
        filter.setFilterFixedString(QString());
    }
    state.SetItemsProcessed(state.iterations() * typed.size() * kMembers);
}
BENCHMARK(BM_MembersFilter10k)->Unit(benchmark::kMillisecond);

// A view asking for the profiles of all 10,000 users again: every one is known, nothing is sent.
static void BM_EnsureProfilesKnown10k(benchmark::State &state) {
    MembersFixture f;
    f.loadAll();
    QStringList ids;
    for (int i = 0; i < kMembers; ++i) ids.append(memberId(i));
    const int requestsBefore = f.client.count("space.members");
    for (auto _ : state) finish(f.provider.ensureProfilesLoaded(ids, "s1"));
    if (f.client.count("space.members") != requestsBefore) state.SkipWithError("a known profile was fetched");
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_EnsureProfilesKnown10k)->Unit(benchmark::kMillisecond);

// Profiles of 10,000 users not on any page: 20 batches of 500, merged into the list.
static void BM_EnsureProfilesFetch10k(benchmark::State &state) {
    QStringList ids;
    for (int i = 0; i < kMembers; ++i) ids.append(memberId(i));
    for (auto _ : state) {
        MembersFixture f;
        finish(f.provider.loadMembers("s1", 1));
        finish(f.provider.ensureProfilesLoaded(ids, "s1"));
        if (f.provider.members().size() != kMembers) state.SkipWithError("profiles missing");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_EnsureProfilesFetch10k)->Unit(benchmark::kMillisecond);

// The selector's rows for many spaces when every space's activity changes at once.
static void BM_SelectorActivityUpdate(benchmark::State &state) {
    const int spaces = static_cast<int>(state.range(0));
    FakeWebSocketClient client;
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    SpaceActivityRepositoryImpl activityRepo{client, ApiConfig{}, logger};
    LoadSpacesUseCase loadSpaces{repo};
    CreateSpaceUseCase createSpace{repo};
    LoadSpaceActivityUseCase loadActivity{activityRepo};
    EventBus bus;
    FakeConnectionManager connection;
    SystemClock clock;
    NoStorage storage;
    vintorra::testing::FrameDecoders frames(client);
    SpacesProvider provider(connection, createSpace, bus, loadSpaces, storage, frames.spaces, frames.invitations, clock);
    CrossSpaceActivityProvider activity(bus, loadActivity, connection, clock);

    QJsonArray list;
    for (int i = 0; i < spaces; ++i) list.append(QJsonObject{{"space_id", QStringLiteral("s%1").arg(i)}, {"name", QStringLiteral("Space %1").arg(i)}});
    client.replyWith("space.list", {{"spaces", list}});
    finish(provider.loadSpaces());
    SpaceListModel model;
    model.setSources(&provider, &activity, nullptr);

    int round = 0;
    for (auto _ : state) {
        QJsonArray summaries;
        ++round;
        for (int i = 0; i < spaces; ++i)
            summaries.append(QJsonObject{{"space_id", QStringLiteral("s%1").arg(i)}, {"unread_count", (i + round) % 150},
                                         {"mention_count", (i + round) % 3}});
        client.replyWith("space.activity_summary", {{"spaces", summaries}});
        finish(activity.loadActivity());
    }
    state.SetItemsProcessed(state.iterations() * spaces);
}
BENCHMARK(BM_SelectorActivityUpdate)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);

namespace {

QJsonObject spaceJson(int n) {
    return {{"space_id", QStringLiteral("s%1").arg(n)},
            {"name", QStringLiteral("Space %1").arg(n)},
            {"description", QStringLiteral("Team %1").arg(n % 17)},
            {"owner_id", "u1"},
            {"created_at", "2025-05-01T10:00:00Z"}};
}

// The spaces holder with what follows it on the main screen: the selector (its view-model and row
// model) and the frame's model, which reads the list through the registry's list source.
struct SelectorScreenFixture {
    FakeWebSocketClient client;
    vintorra::testing::FrameDecoders frames{client};
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    LoadSpacesUseCase loadSpaces{repo};
    CreateSpaceUseCase createSpace{repo};
    EventBus bus;
    FakeConnectionManager connection;
    SystemClock clock;
    NoStorage storage;
    std::shared_ptr<SpacesProvider> provider = std::make_shared<SpacesProvider>(
        connection, createSpace, bus, loadSpaces, storage, frames.spaces, frames.invitations, clock);
    SpaceSelectorViewModel selector;
    std::unique_ptr<MainScreenModel> frame;

    explicit SelectorScreenFixture(int existing) {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        auto session = std::make_shared<vintorra::testing::FakeSessionStateSource>();
        session->sessionState = SessionState::Authenticated;
        locator.registerSingleton<SessionStateSource>(session);
        locator.registerSingleton<SpaceListSource>(std::make_shared<SpacesProviderListSource>(*provider));

        QJsonArray list;
        for (int i = 0; i < existing; ++i) list.append(spaceJson(i));
        client.replyWith("space.list", {{"spaces", list}});
        finish(provider->loadSpaces());
        selector.setSpaces(provider.get());
        frame = std::make_unique<MainScreenModel>();
        frame->componentComplete();
        QCoreApplication::processEvents();
    }
    ~SelectorScreenFixture() {
        frame.reset();
        ServiceLocator::instance().reset();
    }
};

} // namespace

// A burst of "space.created" frames on top of an existing list, as one read of the socket brings
// them: every frame goes through the holder to the selector's rows and the frame's model, and the
// events they publish are delivered. Arguments: spaces listed before, frames in the burst.
static void BM_SpaceCreatedBurst(benchmark::State &state) {
    const int existing = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<SelectorScreenFixture>(existing);
        QList<QJsonObject> frames;
        frames.reserve(burst);
        for (int i = 0; i < burst; ++i) frames.append({{"type", "space.created"}, {"payload", spaceJson(existing + i)}});
        state.ResumeTiming();

        for (const QJsonObject &frame : std::as_const(frames)) f->client.pushEvent(frame);
        QCoreApplication::processEvents();

        state.PauseTiming();
        if (f->selector.model()->rowCount() != existing + burst) state.SkipWithError("rows missing after the burst");
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_SpaceCreatedBurst)
    ->Args({500, 500})
    ->Args({1000, 1000})
    ->Args({2000, 2000})
    ->Args({3500, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv) { return vintorra::testing::runQuietBenchmarks(argc, argv); }
