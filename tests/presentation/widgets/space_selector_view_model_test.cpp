/*
 * Drives the logic behind the space selector without drawing anything: the header's texts, the
 * menu's choices and the rows of the list. Scripted replies and pushed frames fill a real spaces
 * provider and a real activity provider, and the view model turns their state into texts, signals
 * and rows. The mute state is a fake that records requests and reports changes only when a test
 * tells it to. The row tests watch the model's signals as well as its contents, because a view
 * must see single rows change and not a rebuilt list. A reply has to be scripted before the load
 * that asks for it, and pushed frames arrive only once events are pumped.
 */
#include "presentation/providers/spaces_fixture.h"

#include "domain/events/space_events.h"
#include "data/repositories/space_activity_repository_impl.h"
#include "domain/use_cases/spaces/load_space_activity_use_case.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/widgets/spaces/space_list_model.h"
#include "presentation/widgets/spaces/space_mute_state.h"
#include "presentation/widgets/spaces/space_selector_view_model.h"

#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Asking to mute or unmute is only recorded and does not change the state. A test that wants a
// space to be muted calls set().
class FakeMuteState final : public SpaceMuteState {
public:
    // The key alone means muted, and an empty value means muted without an end. mutedUntil() also
    // gives an empty value for a space that is not listed, so only isMuted() tells the two apart.
    QHash<QString, std::optional<QDateTime>> muted;
    QStringList calls;
    bool isMuted(const QString &spaceId) const override { return muted.contains(spaceId); }
    std::optional<QDateTime> mutedUntil(const QString &spaceId) const override { return muted.value(spaceId); }
    void muteSpace(const QString &spaceId, qint64 seconds) override {
        calls.append(QStringLiteral("mute %1 %2").arg(spaceId).arg(seconds));
    }
    void unmuteSpace(const QString &spaceId) override { calls.append("unmute " + spaceId); }
    // The signal goes out after the hash has changed, so a listener that reads the state in its
    // handler sees the new value.
    void set(const QString &spaceId, bool on) {
        if (on) muted.insert(spaceId, std::nullopt);
        else muted.remove(spaceId);
        Q_EMIT changed();
    }
};

// Members are destroyed in reverse order, so the view model goes before the mute state and the
// activity provider it holds pointers to. The spaces provider belongs to the base fixture and
// outlives them all.
class SpaceSelectorTest : public SpacesProviderFixture {
protected:
    SpaceActivityRepositoryImpl activityRepo{client, ApiConfig{}, logger};
    LoadSpaceActivityUseCase loadActivity{activityRepo};
    std::unique_ptr<CrossSpaceActivityProvider> activity;
    FakeMuteState mute;
    std::unique_ptr<SpaceSelectorViewModel> vm;

    // The base fixture is set up first, since the view model is then given its provider. The three
    // sources are set separately, which lets a test take one away again.
    void SetUp() override {
        SpacesProviderFixture::SetUp();
        activity = std::make_unique<CrossSpaceActivityProvider>(bus, loadActivity, connection, clock);
        vm = std::make_unique<SpaceSelectorViewModel>();
        vm->setSpaces(provider.get());
        vm->setActivity(activity.get());
        vm->setMute(&mute);
    }

    // After a first load the first id is the current space, and the scripted names read "Space "
    // followed by the id.
    void withSpaces(const QStringList &ids) {
        client.replyWith("space.list", spaceList(ids));
        load();
    }

    // The task runs to its end before the events are pumped, so the summaries are stored and their
    // listeners told by the time this returns.
    void activityOf(const char *json) {
        client.replyWith("space.activity_summary", jsonObject(json));
        runTask(activity->loadActivity());
        pumpEvents();
    }

    // Reads the ids through index() and data(), the same way a view does, so the check covers the
    // roles as well as the order.
    QStringList rowIds() const {
        QStringList out;
        for (int i = 0; i < vm->model()->rowCount(); ++i)
            out.append(vm->model()->data(vm->model()->index(i, 0), SpaceListModel::SpaceIdRole).toString());
        return out;
    }
};

} // namespace

TEST_F(SpaceSelectorTest, HeaderWithAndWithoutACurrentSpace) {
    EXPECT_TRUE(vm->isEmpty());
    withSpaces({"s1", "s2", "s3"});
    EXPECT_FALSE(vm->isEmpty());
    EXPECT_EQ(vm->currentName(), "Space s1");
    EXPECT_EQ(vm->tooltip(), "Space s1");

    // Three counts chosen so that each choice of current space gives a different sum: s1 leaves 60
    // + 40 = 100, s2 leaves 50 + 40 = 90, and no current space leaves all 150.
    activityOf(R"({"spaces": [{"space_id": "s1", "mention_count": 50}, {"space_id": "s2", "mention_count": 60},
                              {"space_id": "s3", "mention_count": 40}]})");
    EXPECT_EQ(vm->otherMentionsText(), "99+");  // 100 outside the current space
    // The label must follow the selection without new activity being loaded: s2's own 60 drops out
    // and s1's 50 comes in.
    provider->selectSpace("s2");
    EXPECT_EQ(vm->otherMentionsText(), "90");

    // Clearing the spaces leaves the activity counts in place, which is why the label below still
    // has a sum to show.
    runTask(provider->clear());
    EXPECT_FALSE(vm->hasCurrent());
    EXPECT_EQ(vm->currentName(), "Выберите пространство");
    EXPECT_EQ(vm->tooltip(), "");
    EXPECT_EQ(vm->otherMentionsText(), "99+");  // without a current space every space counts
}

// activate() takes two kinds of key: the names in double underscores are actions on the current
// space or the creation of one, and anything else is tried as a space id.
TEST_F(SpaceSelectorTest, MenuChoices) {
    Navigator navigator{nullptr};
    // The entries work only with a registered page. The address is a placeholder, as choosing an
    // entry here is observed as a signal.
    for (const char *page : {SpaceSelectorViewModel::kSettingsPage, SpaceSelectorViewModel::kTagsPage,
                             SpaceSelectorViewModel::kIntegrationsPage})
        navigator.registerPage(page, QUrl("qrc:/none.qml"));
    vm->setNavigator(&navigator);
    withSpaces({"s1", "s2"});
    QSignalSpy create(vm.get(), &SpaceSelectorViewModel::createSpaceRequested);
    QSignalSpy settings(vm.get(), &SpaceSelectorViewModel::settingsRequested);
    QSignalSpy tags(vm.get(), &SpaceSelectorViewModel::tagsRequested);
    QSignalSpy integrations(vm.get(), &SpaceSelectorViewModel::integrationsRequested);
    QSignalSpy muteDialog(vm.get(), &SpaceSelectorViewModel::muteDialogRequested);

    // Choosing an entry also closes the menu, so the flag is set first to make that visible.
    vm->setMenuOpen(true);
    vm->activate("__settings__");
    EXPECT_FALSE(vm->menuOpen());
    ASSERT_EQ(settings.size(), 1);
    // The settings request carries the whole space, while the tags and integrations requests carry
    // its id only.
    EXPECT_EQ(settings.first().first().value<Space>().spaceId, "s1");
    vm->activate("__tags__");
    vm->activate("__integrations__");
    EXPECT_EQ(tags.first().first().toString(), "s1");
    EXPECT_EQ(integrations.first().first().toString(), "s1");
    vm->activate("__mute__");
    EXPECT_EQ(muteDialog.size(), 1);
    // Zero seconds means a mute without an end, as the last of the durations below shows. The call
    // reaches the mute state with the number unchanged.
    vm->muteCurrent(0);
    // The fake still reports s1 as not muted, since muteSpace() only records. The unmute request
    // is passed on all the same.
    vm->activate("__unmute__");
    EXPECT_EQ(mute.calls, QStringList({"mute s1 0", "unmute s1"}));
    vm->activate("__create_space__");
    EXPECT_EQ(create.size(), 1);

    // The earlier load already announced a current space; clearing the record leaves only what the
    // next three choices cause.
    events.clear();
    vm->activate("s2");
    vm->activate("s2");
    // An id that is not in the list changes nothing and sends no event, so the count stays at two.
    vm->activate("nope");
    pumpEvents();
    EXPECT_EQ(provider->selectedSpaceId(), "s2");
    EXPECT_EQ(eventsNamed("CurrentSpaceChangedEvent").size(), 2);  // choosing the current space again counts

    // Without a current space the space actions do nothing.
    runTask(provider->clear());
    vm->activate("__settings__");
    vm->activate("__unmute__");
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(mute.calls.size(), 2);

    const QVariantList durations = SpaceSelectorViewModel::muteDurations();
    // The list runs from 15 minutes (900 seconds) to the open-ended choice, whose 0 is what
    // muteCurrent() was given above.
    ASSERT_EQ(durations.size(), 6);
    EXPECT_EQ(durations.first().toMap().value("seconds").toLongLong(), 900);
    EXPECT_EQ(durations.last().toMap().value("label").toString(), "Пока не включу обратно");
    EXPECT_EQ(durations.last().toMap().value("seconds").toLongLong(), 0);
}

// An entry is offered only once what it opens exists: a page registered with the navigator, a mute
// state for muting. What is not offered does nothing even when chosen.
TEST_F(SpaceSelectorTest, SpaceActionsAreOfferedOnlyWithTheirPageOrFeature) {
    withSpaces({"s1"});
    QSignalSpy settings(vm.get(), &SpaceSelectorViewModel::settingsRequested);
    QSignalSpy tags(vm.get(), &SpaceSelectorViewModel::tagsRequested);
    QSignalSpy integrations(vm.get(), &SpaceSelectorViewModel::integrationsRequested);
    QSignalSpy muteDialog(vm.get(), &SpaceSelectorViewModel::muteDialogRequested);
    // Asks the view model at each call, so the same lambda serves before and after every change.
    const auto offers = [this] {
        return QList<bool>{vm->offersSettings(), vm->offersTags(), vm->offersIntegrations(), vm->offersMute()};
    };

    vm->setMute(nullptr);
    EXPECT_EQ(offers(), QList<bool>({false, false, false, false})) << "no navigator, no mute state";
    Navigator navigator{nullptr};
    vm->setNavigator(&navigator);
    EXPECT_EQ(offers(), QList<bool>({false, false, false, false})) << "no page registered";
    // An entry that is hidden could still be named by a caller, so activate() has to check the
    // offer itself.
    for (const char *action : {"__settings__", "__tags__", "__integrations__", "__mute__"}) vm->activate(action);
    EXPECT_EQ(settings.size() + tags.size() + integrations.size() + muteDialog.size(), 0);

    // The page is registered after the navigator was handed over, and the offer still appears: it
    // follows the navigator's present state, not a copy taken in setNavigator().
    navigator.registerPage(SpaceSelectorViewModel::kSettingsPage, QUrl("qrc:/none.qml"));
    vm->setMute(&mute);
    EXPECT_EQ(offers(), QList<bool>({true, false, false, true}));
    for (const char *action : {"__settings__", "__tags__", "__integrations__", "__mute__"}) vm->activate(action);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(tags.size() + integrations.size(), 0);
    EXPECT_EQ(muteDialog.size(), 1);

    // The settings page and the mute state are both still there, so the missing current space
    // alone withdraws the offers.
    runTask(provider->clear());
    EXPECT_EQ(offers(), QList<bool>({false, false, false, false})) << "no current space";
}

TEST_F(SpaceSelectorTest, RowsChangeOneByOne) {
    SpaceListModel *model = vm->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    // Gives the first row of each change since the last call, in the order announced, and empties
    // the spy. Each check below thus sees only the changes of its own step.
    auto changedRows = [&] {
        QList<int> rows;
        for (const auto &args : changed) rows.append(args.at(0).toModelIndex().row());
        changed.clear();
        return rows;
    };

    withSpaces({"s1", "s2", "s3"});
    EXPECT_EQ(rowIds(), QStringList({"s1", "s2", "s3"}));
    EXPECT_TRUE(model->data(model->index(0, 0), SpaceListModel::IsCurrentRole).toBool());
    // Drops what the first load announced, so that the next check starts from nothing.
    changed.clear();

    activityOf(R"({"spaces": [{"space_id": "s2", "unread_count": 2}]})");
    EXPECT_EQ(changedRows(), QList<int>{1});
    EXPECT_EQ(model->data(model->index(1, 0), SpaceListModel::CountTextRole).toString(), "2");

    provider->selectSpace("s3");
    // Both the old current row and the new one change: s1 at row 0 loses the flag and s3 at row 2
    // gains it. s2 between them is left alone.
    EXPECT_EQ(changedRows(), QList<int>({0, 2}));

    // Muting touches only the row of that space. Its count stays but is drawn at 0.4 opacity.
    mute.set("s2", true);
    EXPECT_EQ(changedRows(), QList<int>{1});
    EXPECT_DOUBLE_EQ(model->data(model->index(1, 0), SpaceListModel::CountOpacityRole).toDouble(), 0.4);

    client.pushEvent({{"type", "space.created"}, {"payload", spaceJson("s4")}});
    pumpEvents();
    EXPECT_EQ(rowIds(), QStringList({"s1", "s2", "s3", "s4"}));
    // The first insertion brought the three loaded rows in one go, the second is s4 alone.
    // Argument 1 is the first new row, 3 here, the end of the list.
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted.last().at(1).toInt(), 3);

    // s5 stands where s2 was. The model takes out one row and adds one, and the rows of s1, s3 and
    // s4 survive the reload.
    client.replyWith("space.list", spaceList({"s1", "s5", "s3", "s4"}));
    load();
    EXPECT_EQ(rowIds(), QStringList({"s1", "s5", "s3", "s4"}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(reset.size(), 0);

    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    // From s1, s5, s3, s4 to s4, s1: two rows go, and a single move puts the two that are left in
    // the new order.
    client.replyWith("space.list", spaceList({"s4", "s1"}));
    load();
    EXPECT_EQ(rowIds(), QStringList({"s4", "s1"}));  // a new order moves rows
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(reset.size(), 0);
}

// Each frame of a burst of new spaces adds its row and touches nothing else: no other row is
// rebuilt and the header's bindings are not told, so the burst costs the same per frame however
// long the list is.
TEST_F(SpaceSelectorTest, CreatedSpacesAddOneRowEachAndLeaveTheHeaderAlone) {
    withSpaces({"s1", "s2", "s3"});
    SpaceListModel *model = vm->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy emptiness(vm.get(), &SpaceSelectorViewModel::isEmptyChanged);
    QSignalSpy current(vm.get(), &SpaceSelectorViewModel::currentChanged);

    // Fifty frames, s4 to s53, are queued before the events are pumped, so they reach the provider
    // as one burst.
    for (int i = 4; i <= 53; ++i)
        client.pushEvent({{"type", "space.created"}, {"payload", spaceJson(QStringLiteral("s%1").arg(i))}});
    pumpEvents();
    EXPECT_EQ(model->rowCount(), 53);
    ASSERT_EQ(inserted.size(), 50);
    // Equal first and last rows mean one row per insertion, and 3 + i means each lands at the end:
    // the first at row 3, the fiftieth at row 52.
    for (int i = 0; i < inserted.size(); ++i) {
        EXPECT_EQ(inserted.at(i).at(1).toInt(), 3 + i);
        EXPECT_EQ(inserted.at(i).at(2).toInt(), 3 + i);
    }
    // No row was redrawn, and neither the emptiness nor the current space was announced, though
    // the provider changed fifty times.
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(emptiness.size(), 0);
    EXPECT_EQ(current.size(), 0);
    EXPECT_EQ(model->data(model->index(52, 0), SpaceListModel::NameRole).toString(), "Space s53");

    // A frame for a listed space changes its row, and only the roles that differ.
    client.pushEvent({{"type", "space.created"}, {"payload", spaceJson("s20", "Renamed")}});
    pumpEvents();
    ASSERT_EQ(changed.size(), 1);
    // Row numbers run one below the ids, so s20 sits at row 19.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 19);
    // The name serves two roles, the display text and its own, so exactly these two are announced.
    // The unread count, the current flag and the rest did not change.
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>({Qt::DisplayRole, SpaceListModel::NameRole}));

    // Choosing another space touches the two rows and only their current flag.
    changed.clear();
    // The change reaches the model during the call itself, so no events are pumped before the
    // check. s1 at row 0 gives up the flag and s40 at row 39 takes it.
    provider->selectSpace("s40");
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 39);
    EXPECT_EQ(changed.at(1).at(2).value<QList<int>>(), QList<int>{SpaceListModel::IsCurrentRole});
    // This is the first announcement since the spy was made: neither the fifty new spaces nor the
    // renamed one concerned the current space.
    EXPECT_EQ(current.size(), 1);
}
