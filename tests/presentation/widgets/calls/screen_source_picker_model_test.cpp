// The screen source picker's list while it is open: the first listing and its failures, sources
// that come and go (a chosen one going away unselects it with a notice), changed thumbnails, and
// the refresh on the clock that stops when the picker closes.
#include "async_helpers.h"
#include "manual_clock.h"

#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/calls/screen_source_picker_model.h"

#include "core/utils/completer.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The system's sources as the test sets them; a listing can be held open or failed.
class ScriptedDesktopCapturer : public DesktopCapturer {
public:
    // Read only when a listing ends, after any gate has been passed, so a test can still change
    // them while the listing is held.
    QList<DesktopCaptureSource> sources;
    // One entry for each call, so its length also tells how many listings were started.
    QList<QSize> askedSizes;
    int refreshes = 0;
    bool failListing = false;
    std::optional<Completer<bool>> gate;

    QCoro::Task<QList<DesktopCaptureSource>> getSources(QSize thumbnailSize) override {
        askedSizes.append(thumbnailSize);
        if (gate) {
            // The copy lives in the coroutine's own frame, so the wait doesn't depend on the
            // optional keeping its value. A test completes the gate member, not this copy, so the
            // two must share one state.
            Completer<bool> held = *gate;
            co_await held.wait();
        }
        // Checked after the gate, so a held listing can fail too. In a coroutine the exception is
        // kept in the task and reaches the caller at its co_await, not at the call.
        if (failListing) throw std::runtime_error("X server gone");
        co_return sources;
    }
    QCoro::Task<> updateSources() override {
        // Only counts. It emits no signal, so a refresh changes no rows by itself and tests emit
        // the changes by hand.
        ++refreshes;
        co_return;
    }
};

DesktopCaptureSource screenSource(int n) {
    // The id counts from zero and the name from one: screenSource(0) is "screen:0" named "Экран
    // 1".
    return {QStringLiteral("screen:%1").arg(n), QStringLiteral("Экран %1").arg(n + 1), DesktopCaptureSource::Type::screen, {}};
}
DesktopCaptureSource windowSource(int n, const QString &name, QByteArray thumbnail = {}) {
    return {QStringLiteral("window:%1").arg(n), name, DesktopCaptureSource::Type::window, std::move(thumbnail)};
}

struct ScreenSourcePickerTest : ::testing::Test {
    // The members are built in this order and destroyed in reverse, so the picker goes first,
    // while the clock, notices and capturer it points to still exist.
    ManualClock clock;
    SnackBarService notices{clock};
    ScriptedDesktopCapturer capturer;
    ScreenSourcePickerModel picker{&capturer, &clock, &notices};

    QStringList idsOf(QAbstractItemModel *model) const {
        QStringList ids;
        // The first user role holds the source's id.
        for (int row = 0; row < model->rowCount(); ++row) ids << model->index(row, 0).data(Qt::UserRole + 1).toString();
        return ids;
    }
    // Roles are counted from the id as 0, so 2 is the thumbnail and 3 tells whether the row is
    // selected.
    QVariant roleOf(QAbstractItemModel *model, int row, int role) const { return model->index(row, 0).data(Qt::UserRole + 1 + role); }
    void openWith(QList<DesktopCaptureSource> sources) {
        // The sources must be set before opening, since opening is what starts the listing.
        // Pumping the events then lets it finish, unless a gate holds it.
        capturer.sources = std::move(sources);
        picker.setOpen(true);
        pumpEvents();
    }
};

} // namespace

TEST_F(ScreenSourcePickerTest, ListsScreensAndWindowsApartAtThePixelSizeOfTheirSlots) {
    // Set before opening, because the size goes out with the listing. At 1.5 the request is 360 by
    // 240, which fits a slot of 240 by 160.
    picker.setProperty("pixelRatio", 1.5);
    // The second screen comes after the windows on purpose: the picker has to sort by type and
    // still keep the system's order within each list.
    openWith({screenSource(0), windowSource(11, "Notes", QByteArray("png")), windowSource(12, "Mail"), screenSource(1)});
    ASSERT_EQ(capturer.askedSizes, QList<QSize>{QSize(360, 240)});
    EXPECT_FALSE(picker.isLoading());
    EXPECT_EQ(idsOf(picker.screens()), (QStringList{"screen:0", "screen:1"}));
    EXPECT_EQ(idsOf(picker.windows()), (QStringList{"window:11", "window:12"}));
    // The raw bytes reach the view as a data URL, so it can show them as an image source without a
    // provider.
    EXPECT_EQ(roleOf(picker.windows(), 0, 2).toString(), "data:image/png;base64," + QByteArray("png").toBase64());
    EXPECT_TRUE(roleOf(picker.windows(), 1, 2).toString().isEmpty()) << "no thumbnail: the view draws an icon";
    EXPECT_FALSE(picker.canShare());
    // Confirming without a choice gives an empty id, not the first source.
    EXPECT_TRUE(picker.confirm().isEmpty());

    picker.select("window:12");
    EXPECT_TRUE(picker.canShare());
    EXPECT_EQ(picker.confirm(), "window:12");
    EXPECT_TRUE(roleOf(picker.windows(), 1, 3).toBool());
    picker.select("window:404");
    EXPECT_EQ(picker.confirm(), "window:12") << "an unknown id changes nothing";
}

TEST_F(ScreenSourcePickerTest, AnEmptyOrFailedListingShowsWhy) {
    const struct {
        const char *name;
        bool fail;
        QString text;
    } cases[] = {
        {"nothing offered", false,
         QStringLiteral("Нет доступных источников. Возможно, не выдано разрешение на запись экрана. Откройте Системные настройки > "
                        "Конфиденциальность > Запись экрана.")},
        {"listing failed", true,
         QStringLiteral("Не удалось получить список источников. Проверьте доступ к записи экрана в Системных настройках.")},
    };
    // Both cases run on one picker, so the second opening also shows that the earlier message is
    // replaced.
    for (const auto &c : cases) {
        capturer.failListing = c.fail;
        openWith({});
        EXPECT_FALSE(picker.isLoading()) << c.name;
        EXPECT_EQ(picker.errorText(), c.text) << c.name;
        EXPECT_EQ(picker.screenCount() + picker.windowCount(), 0) << c.name;
        picker.setOpen(false);
    }
}

TEST_F(ScreenSourcePickerTest, SourcesFollowTheSystemWhileOpenAndAVanishedChoiceIsDropped) {
    openWith({screenSource(0), windowSource(11, "Notes"), windowSource(12, "Mail")});
    picker.select("window:12");

    // The signal alone carries the change; the capturer's own list stays as it was, so the picker
    // must update its rows without listing again.
    Q_EMIT capturer.sourceAdded(windowSource(13, "Terminal"));
    EXPECT_EQ(idsOf(picker.windows()), (QStringList{"window:11", "window:12", "window:13"})) << "a new window comes last";
    EXPECT_EQ(picker.windowCount(), 3);

    // The removed source arrives as a newly built value, so the row has to be found by its
    // content.
    Q_EMIT capturer.sourceRemoved(windowSource(11, "Notes"));
    EXPECT_EQ(idsOf(picker.windows()), (QStringList{"window:12", "window:13"}));
    EXPECT_TRUE(picker.canShare()) << "another window closing keeps the choice";
    EXPECT_FALSE(notices.shown());

    Q_EMIT capturer.sourceRemoved(windowSource(12, "Mail"));
    EXPECT_FALSE(picker.canShare());
    EXPECT_TRUE(notices.shown());
    EXPECT_EQ(notices.text(), QStringLiteral("Выбранное окно «Mail» было закрыто"));

    // A new picture changes that row's thumbnail only.
    QList<QList<int>> changedRoles;
    // Connected only now, so the additions and removals above are not recorded. Terminal is the
    // one window left at this point.
    QObject::connect(picker.windows(), &QAbstractItemModel::dataChanged, &picker,
                     [&changedRoles](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { changedRoles.append(roles); });
    Q_EMIT capturer.thumbnailChanged(windowSource(13, "Terminal", QByteArray("new")));
    ASSERT_EQ(changedRoles.size(), 1);
    // This is the thumbnail role, the one roleOf calls 2. Naming it alone spares the view from
    // updating the name and the selection.
    EXPECT_EQ(changedRoles.first(), QList<int>{Qt::UserRole + 3});
}

TEST_F(ScreenSourcePickerTest, RefreshesEveryFiveSecondsOnlyWhileOpen) {
    openWith({screenSource(0)});
    // One millisecond short of the interval: opening lists the sources but doesn't count as a
    // refresh.
    clock.advance(4999ms);
    EXPECT_EQ(capturer.refreshes, 0);
    clock.advance(1ms);
    EXPECT_EQ(capturer.refreshes, 1);
    clock.advance(5s);
    EXPECT_EQ(capturer.refreshes, 2);

    picker.setOpen(false);
    // Four intervals pass here, so a timer left running would bring the count to six.
    clock.advance(20s);
    EXPECT_EQ(capturer.refreshes, 2);
    Q_EMIT capturer.sourceAdded(windowSource(20, "Late"));
    EXPECT_EQ(picker.windowCount(), 0) << "a closed picker follows nothing";
}

TEST_F(ScreenSourcePickerTest, AListingThatEndsAfterTheCloseIsDropped) {
    // Set before opening, so the listing stops at the gate and the picker stays loading after the
    // events are pumped.
    capturer.gate = Completer<bool>();
    openWith({screenSource(0)});
    EXPECT_TRUE(picker.isLoading());
    picker.setOpen(false);
    // The listing now ends with a screen to offer, but the picker has been closed since it was
    // asked for.
    capturer.gate->complete(true);
    pumpEvents();
    EXPECT_EQ(picker.screenCount(), 0);
    // Two intervals pass, enough to show a timer wrongly started by the late listing.
    clock.advance(10s);
    EXPECT_EQ(capturer.refreshes, 0) << "no refresh was started for it";
}
