// Message search against the devservice in-process on loopback, its demo space seeded with 100,000
// messages in one channel: (1) a keystroke in the search window's field until its suggestions are
// drawn (the 250 ms pause the window waits on purpose is not counted: the clock is stepped over it),
// and (2) a query until its first page of hits is drawn (the 900 ms pause likewise not counted: from
// the search starting, through the request, the service's full-text index and the reply, to the
// window's cards drawn). Each is the median of 30, each time another query so no page cache answers.
#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/seq_tracker.h"
#include "data/datasources/websocket/websocket_client_impl.h"
#include "data/repositories/message_repository_impl.h"
#include "data/repositories/search_history_repository_impl.h"
#include "data/repositories/space_repository_impl.h"
#include "dev_service.h"
#include "domain/use_cases/search/search_history_use_cases.h"
#include "domain/use_cases/search/search_messages_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "presentation/providers/search/message_search_provider.h"
#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/widgets/search/global_search_model.h"

#include "async_helpers.h"
#include "manual_clock.h"
#include "memory_storage_repository.h"
#include "qml_harness.h"
#include "quiet_benchmark_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QQuickWindow>

#include <algorithm>

using namespace vintorra;
using namespace std::chrono_literals;

namespace {

constexpr int kSeededMessages = 100'000;
constexpr int kRuns = 30;

double medianOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The demo member signed in to the devservice, with the search holders and the window's model over a
// real WebSocket client, and the window's lists drawn in an offscreen window.
struct SearchRig {
    testing::ManualClock clock;
    EventBus bus;
    testing::MemoryStorageRepository storage;
    SeqTracker seq{storage};
    ApiLogger logger{LogLevel::error};
    devservice::DevService service{clock};
    ApiConfig config;
    std::unique_ptr<WebSocketClientImpl> ws;
    std::unique_ptr<SpaceRepositoryImpl> spaces;
    std::unique_ptr<MessageRepositoryImpl> messages;
    std::unique_ptr<GetSpaceMembersUseCase> members;
    std::unique_ptr<SearchMessagesUseCase> search;
    std::unique_ptr<SearchHistoryRepositoryImpl> history;
    std::unique_ptr<GetSearchHistoryUseCase> getHistory;
    std::unique_ptr<SaveSearchHistoryItemUseCase> saveHistory;
    std::unique_ptr<ClearSearchHistoryUseCase> clearHistory;
    std::unique_ptr<MessageSearchProvider> messageSearch;
    std::unique_ptr<SearchUiProvider> ui;
    std::unique_ptr<GlobalSearchModel> model;
    testing::QmlHarness harness;
    QString spaceId;
    QString error;

    bool start() {
        if (!service.listen()) return fail("devservice cannot listen");
        config.wsUrl = service.wsUrl().toString();
        const devservice::DevUser &demo = service.seedDemoUser();
        const devservice::IssuedTokens tokens = service.accounts().openSession(demo, "bench", "desktop", "bench");
        ws = std::make_unique<WebSocketClientImpl>(config, bus, seq, clock);
        testing::runTask(ws->connect(config.wsUrl, tokens.accessToken));
        if (!ws->isConnected()) return fail("cannot connect");
        // The demo spaces are seeded when first asked for.
        const QJsonObject listed = testing::runTask(ws->send("space.list", {}, 45s), 600'000);
        spaceId = listed["payload"]["spaces"][0]["space_id"].toString();
        if (spaceId.isEmpty()) return fail("no demo space");
        spaces = std::make_unique<SpaceRepositoryImpl>(*ws, config, logger);
        messages = std::make_unique<MessageRepositoryImpl>(*ws, config, logger, clock);
        members = std::make_unique<GetSpaceMembersUseCase>(*spaces);
        search = std::make_unique<SearchMessagesUseCase>(*messages);
        history = std::make_unique<SearchHistoryRepositoryImpl>(storage, clock, logger);
        getHistory = std::make_unique<GetSearchHistoryUseCase>(*history);
        saveHistory = std::make_unique<SaveSearchHistoryItemUseCase>(*history);
        clearHistory = std::make_unique<ClearSearchHistoryUseCase>(*history);
        messageSearch = std::make_unique<MessageSearchProvider>(*members, *search, clock);
        ui = std::make_unique<SearchUiProvider>(SearchUiProvider::Dependencies{*getHistory, *saveHistory, *clearHistory, *members, clock, logger});
        model = std::make_unique<GlobalSearchModel>();
        model->bind(ui.get(), messageSearch.get(), nullptr);
        model->setMatchColor(QColor(250, 166, 26, 90));
        ui->openGlobalSearch(spaceId);
        QQuickItem *root = harness.loadInline(
            "Rectangle { color: Theme.scheme.surface\n"
            "  property GlobalSearchModel search\n"
            "  Column { width: parent.width\n"
            "    Repeater { model: parent.parent.search ? parent.parent.search.suggestions : null\n"
            "      delegate: SearchRow { required property var model\n"
            "        width: 760; iconName: model.icon; titleHtml: model.labelHtml; subtitleHtml: model.subtitleHtml } }\n"
            "    Repeater { model: parent.parent.search ? parent.parent.search.hits : null\n"
            "      delegate: SearchResultMessageCard { width: 760 } } } }",
            QSize(800, 3000));
        if (!root) return fail(harness.errors());
        root->setProperty("search", QVariant::fromValue(model.get()));
        harness.settle();
        // The service writes what seeding stored into its index before its first search.
        testing::runTask(messageSearch->searchNow(QStringLiteral("warm"), MessageSearchScope::space, spaceId, std::nullopt), 600'000);
        return true;
    }
    bool fail(const QString &why) {
        error = why;
        return false;
    }
    ~SearchRig() {
        if (ws) ws->disconnect();
        testing::pumpEvents();
    }
};

void BM_Search(benchmark::State &state) {
    qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", QByteArray::number(kSeededMessages));
    SearchRig rig;
    if (!rig.start()) {
        state.SkipWithError(rig.error.toStdString().c_str());
        return;
    }
    // Words of the seeded history, each in several forms so that no two runs ask the same page.
    const QStringList words{"сборка", "черновик", "логи", "созвоне", "работа", "папку", "обеда", "читаю", "утро", "релиз"};
    QList<double> suggestionMs;
    QList<double> hitsMs;
    int hitsShown = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const QString word = words.at(run % words.size()).left(3 + run / words.size());
            rig.clock.advance(31s);  // past the page cache and the service's rate-limit window

            // (1) A keystroke: the field changes, the pause is stepped over, the suggestions are drawn.
            // The list is rebuilt twice: at once, and once the member lookup has answered.
            int rebuilt = 0;
            const QMetaObject::Connection counting =
                QObject::connect(rig.ui.get(), &SearchUiProvider::suggestionsChanged, [&] { ++rebuilt; });
            QElapsedTimer keystroke;
            rig.model->setQueryText(word.left(2));
            keystroke.start();
            rig.clock.advance(SearchUiProvider::kSuggestionDebounce);
            testing::spinUntil([&] { return rebuilt >= 2; });
            QObject::disconnect(counting);
            rig.harness.window()->grabWindow();
            suggestionMs.append(keystroke.nsecsElapsed() / 1e6);

            // (2) The query: from the search starting to the first page of hits drawn.
            rig.model->setQueryText(word);
            QElapsedTimer query;
            query.start();
            rig.clock.advance(MessageSearchProvider::kDebounce);
            testing::spinUntil([&] { return !rig.messageSearch->isLoading() && rig.model->hits()->count() > 0; });
            rig.harness.window()->grabWindow();
            hitsMs.append(query.nsecsElapsed() / 1e6);
            hitsShown = std::max(hitsShown, rig.model->hits()->count());
        }
    }
    state.counters["messages"] = kSeededMessages;
    state.counters["keystroke_to_suggestions_median_ms"] = medianOf(suggestionMs);
    state.counters["query_to_first_hits_median_ms"] = medianOf(hitsMs);
    state.counters["hits_on_first_page"] = hitsShown;
}

} // namespace

BENCHMARK(BM_Search)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    return vintorra::testing::runQuietBenchmarks(argc, argv);
}
