// The in-call sounds panel and the bursts over the tiles, drawn by the real views over the real
// holder (its wire an in-memory WebSocket client, its waits on a ManualClock): the countdown that
// disables the tiles, the states of the body, the volume row, and the chips of a burst.
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/widgets/soundboard/soundboard_bursts_model.h"
#include "presentation/widgets/soundboard/soundboard_panel_model.h"

#include "../../providers/soundboard/soundboard_holder_fakes.h"
#include "async_helpers.h"
#include "json_helpers.h"
#include "qml_harness.h"

#include "domain/events/call_events.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The items under `root` in the drawn tree (a repeater's rows included) with that object name.
QList<QQuickItem *> drawnItemsNamed(QQuickItem *root, const char *name) {
    // The walk follows childItems(), the visual tree, because a repeater's rows are visual
    // children there and need not be QObject children of the root. Taking from the front and
    // appending at the back keeps siblings in child order, which the callers rely on when they
    // compare lists or take the first chip as the oldest. The root itself is examined too.
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        // A root that was not found arrives here as null and ends in an empty list instead of a
        // crash.
        if (!item) continue;
        if (item->objectName() == QLatin1String(name)) found << item;
        pending.append(item->childItems());
    }
    return found;
}

// isVisible() also counts the ancestors, so a text inside a hidden parent is left out. An item
// without a "text" property would add an empty string.
QStringList visibleTextsNamed(QQuickItem *root, const char *name) {
    QStringList texts;
    for (QQuickItem *item : drawnItemsNamed(root, name))
        if (item->isVisible()) texts << item->property("text").toString();
    return texts;
}

// These rules are plain functions, so no harness or holder is needed here.
TEST(SoundboardPanelRules, TextsAndStates) {
    struct Wait {
        qint64 ms;
        const char *text;
    };
    // Durations round up to whole seconds: 1000 ms is "1s" but 1001 ms is already "2s". A
    // countdown therefore reads "0s" only when nothing is left, and 1 ms still shows as "1s".
    for (const Wait &w : {Wait{0, "0s"}, Wait{1, "1s"}, Wait{1000, "1s"}, Wait{1001, "2s"}, Wait{2000, "2s"}, Wait{2001, "3s"}})
        EXPECT_EQ(soundboardpanel::formatDuration(Millis(w.ms)), w.text) << w.ms;
    struct Volume {
        double value;
        const char *text;
    };
    // Volume rounds to the nearest percent, unlike the durations: 0.125 is 12.5 and becomes "13%",
    // while 0.004 is 0.4 and becomes "0%".
    for (const Volume &v : {Volume{0.8, "80%"}, Volume{0.0, "0%"}, Volume{1.0, "100%"}, Volume{0.125, "13%"}, Volume{0.004, "0%"}})
        EXPECT_EQ(soundboardpanel::volumeText(v.value), v.text) << v.value;

    using Status = SoundboardProvider::Status;
    struct State {
        Status status;
        const char *body;
        bool shown;    // with a call attached
        bool enabled;  // with a call attached
    };
    // An idle holder looks the same as a loading one. The empty and error states keep the button
    // enabled, so the user can still open the panel and read why there are no sounds, or retry.
    // Unavailable is the one state here that hides the button even with a call attached.
    for (const State &s : {State{Status::idle, "spinner", true, false}, State{Status::loading, "spinner", true, false},
                           State{Status::ready, "grid", true, true}, State{Status::empty, "empty", true, true},
                           State{Status::error, "error", true, true}, State{Status::unavailable, "unavailable", false, false}}) {
        EXPECT_EQ(soundboardpanel::bodyFor(s.status), s.body);
        EXPECT_EQ(soundboardpanel::buttonShown(true, s.status), s.shown) << s.body;
        EXPECT_EQ(soundboardpanel::buttonEnabled(true, s.status), s.enabled) << s.body;
        EXPECT_FALSE(soundboardpanel::buttonShown(false, s.status)) << "no call, no button";
        EXPECT_FALSE(soundboardpanel::buttonEnabled(false, s.status));
    }
}

// Two playable sounds and two that are not: one still pending, one failed with a reason. The bell
// carries no duration_ms, so the catalog also has to load when that field is absent.
const char *const kPanelCatalogJson = R"({
    "bundled": [{"id": "horn", "name": "Гудок", "emoji": "📯", "duration_ms": 700, "audio_url": "http://x/horn.wav"},
                {"id": "bell", "name": "Колокол", "emoji": "🔔", "audio_url": "http://x/bell.wav"}],
    "custom": [{"id": "c2", "name": "Долгий", "sound_type": "custom", "status": "pending"},
               {"id": "c3", "name": "Сломанный", "sound_type": "custom", "status": "failed", "fail_reason": "bad file"}]})";

// The parts are a base class, so they exist before the holder that is built from them. The harness
// is declared last and is destroyed first, which takes the views down before the holder they are
// bound to.
struct SoundboardPanelTest : ::testing::Test, SoundboardHolderParts {
    SoundboardProvider holder{SoundboardProvider::Dependencies{audio, settings, guard, load, playUseCase, stopUseCase, bus,
                                                               clock, [this] { return me; }}};
    QmlHarness harness;

    // The default catalog is scripted before any call is attached. A test that needs another
    // answer scripts the same method again before attach().
    SoundboardPanelTest() { client.replyWith("voice.soundboard.list", jsonObject(kPanelCatalogJson)); }

    // The ASSERT here leaves only this helper, not the test that called it, so a failed load shows
    // up as this failure followed by those of the test body. The holder is passed as an initial
    // property, so the panel has it from the start.
    void showPanel() {
        ASSERT_TRUE(harness.load("presentation/widgets/soundboard/SoundboardPanel.qml",
                                 {{"provider", QVariant::fromValue(&holder)}}, {440, 540}))
            << harness.errors().toStdString();
        harness.settle();
    }
    // The first argument is the right to play sounds; the test of the hints passes false.
    // pumpEvents() lets the catalog reply reach the holder, and settle() then lets the views
    // follow, so the order matters.
    void attach() {
        holder.attachCall(true, QStringLiteral("r1"), QStringLiteral("s1"));
        pumpEvents();
        harness.settle();
    }
    bool tileEnabled(const char *id) const { return harness.property(QStringLiteral("soundTile_") + id, "playable").toBool(); }
    // Several hints share the object name "hintText", so the search starts inside the named hint.
    // A hint that is not shown gives an empty string, and value(0) does the same when no text is
    // found.
    QString hint(const char *name) const {
        if (!harness.isShown(QString::fromUtf8(name))) return {};
        return visibleTextsNamed(harness.find(QString::fromUtf8(name)), "hintText").value(0);
    }
};

// The wait is 2500 ms from the refused play. It reads 3s at first, 2s after one second (1500 ms
// left), and is over after another 1500 ms.
TEST_F(SoundboardPanelTest, ACooldownDisablesEveryTileUntilTheClockPassesIt) {
    showPanel();
    EXPECT_TRUE(harness.isShown("soundboardLoading")) << "nothing attached yet: the spinner";
    attach();
    ASSERT_TRUE(harness.isShown("soundboardGrid"));
    EXPECT_TRUE(tileEnabled("horn"));
    EXPECT_TRUE(tileEnabled("bell"));
    EXPECT_FALSE(tileEnabled("c2")) << "a sound still processed is never playable";
    EXPECT_FALSE(tileEnabled("c3")) << "nor a failed one";
    EXPECT_EQ(harness.property("soundTile_c3", "reason").toString(), "Ошибка: bad file");
    EXPECT_FALSE(harness.isShown("soundboardStop"));
    harness.saveForReview("soundboard_panel_ready");

    // The reply refuses the play and names the wait, so the cooldown comes from the server's
    // answer and not from the tap itself.
    client.replyWith("voice.soundboard.play", jsonObject(R"({"code": "SOUNDBOARD_COOLDOWN", "retry_after_ms": 2500})"));
    harness.click("soundTile_horn");
    pumpEvents();
    harness.settle();
    EXPECT_EQ(client.count("voice.soundboard.play"), 1);
    // The sound is recorded as played although the request was refused: local playback does not
    // depend on the reply.
    EXPECT_EQ(audio.played, QStringList{"horn"}) << "the tap plays here at once";
    EXPECT_TRUE(harness.isShown("soundboardStop")) << "the burst runs: there is something to stop";
    EXPECT_FALSE(tileEnabled("horn"));
    EXPECT_FALSE(tileEnabled("bell"));
    // The tile's reason ends in a Cyrillic letter and the hint below in a Latin one. They look
    // alike but are different strings; both round 2500 ms up to 3.
    EXPECT_EQ(harness.property("soundTile_bell", "reason").toString(), "Подождите 3с");
    EXPECT_EQ(hint("soundboardCooldownHint"), "Подождите 3s");
    harness.saveForReview("soundboard_panel_cooldown");

    harness.click("soundTile_bell");
    pumpEvents();
    EXPECT_EQ(client.count("voice.soundboard.play"), 1) << "a disabled tile does not react";

    // 2500 - 1000 leaves 1500 ms, which rounds up to 2s. The tiles stay disabled for the whole of
    // the wait, not just its first part.
    clock.advance(1000ms);
    harness.settle();
    EXPECT_EQ(hint("soundboardCooldownHint"), "Подождите 2s") << "the hint counts down on the clock";
    EXPECT_FALSE(tileEnabled("bell"));
    // Together with the first step this is exactly 2500 ms, so the cooldown is over at its end
    // moment, not one tick later.
    clock.advance(1500ms);
    harness.settle();
    EXPECT_TRUE(tileEnabled("bell"));
    EXPECT_TRUE(tileEnabled("horn"));
    EXPECT_FALSE(harness.isShown("soundboardCooldownHint"));
}

TEST_F(SoundboardPanelTest, BusyRoomAndNoPermissionHintsStackAboveTheGrid) {
    showPanel();
    // Attached without the right to play: the catalog still loads and the tiles are drawn, but
    // they carry a reason.
    holder.attachCall(false, QStringLiteral("r1"), QStringLiteral("s1"));
    pumpEvents();
    // The event names the attached room. 2001 ms is one over two seconds, so the hint has to round
    // up to 3s.
    bus.emit(SoundboardRoomBusyEvent(QStringLiteral("r1"), 2001ms));
    harness.settle();
    EXPECT_EQ(hint("soundboardNoPermission"), "У вас нет прав играть звуки в этом звонке.");
    EXPECT_EQ(hint("soundboardBusyHint"), "Слишком много звуков. 3s");
    // Both hints are shown, yet a tile has room for one reason: the missing right wins over the
    // passing busy state.
    EXPECT_EQ(harness.property("soundTile_horn", "reason").toString(), "Нет прав играть звуки");
    harness.saveForReview("soundboard_panel_hints");
}

TEST_F(SoundboardPanelTest, ErrorStateRetriesThroughTheSpinner) {
    // This replaces the catalog scripted by the fixture, and has to come before attach(), which
    // loads it.
    client.replyWith("voice.soundboard.list", jsonObject(R"({"code": "SOUNDBOARD_INTERNAL", "error": "Сервис устал"})"));
    showPanel();
    attach();
    ASSERT_TRUE(harness.isShown("soundboardError"));
    EXPECT_EQ(visibleTextsNamed(harness.find("soundboardError"), "centeredStateMessage"), QStringList{"Сервис устал"});
    harness.saveForReview("soundboard_panel_error");

    // The reply is held back so that the loading state lasts long enough to be seen. Without this,
    // pumpEvents() would deliver the catalog at once and the spinner check would find the grid.
    client.holdReplies("voice.soundboard.list");
    client.replyWith("voice.soundboard.list", jsonObject(kPanelCatalogJson));
    // The button is looked up under the error body and must be the only one there, so the click
    // below cannot land on another state's action.
    const QList<QQuickItem *> retry = drawnItemsNamed(harness.find("soundboardError"), "centeredStateAction");
    ASSERT_EQ(retry.size(), 1);
    harness.click(retry.first());
    pumpEvents();
    harness.settle();
    EXPECT_TRUE(harness.isShown("soundboardLoading")) << "the spinner replaces the error until the catalog answers";
    client.release("voice.soundboard.list");
    pumpEvents();
    harness.settle();
    EXPECT_TRUE(harness.isShown("soundboardGrid"));
}

TEST_F(SoundboardPanelTest, MuteKeepsTheTilesPlayableAndTheVolumeShown) {
    showPanel();
    attach();
    EXPECT_EQ(harness.property("soundboardVolumeText", "text").toString(), "80%");
    harness.click("soundboardMute");
    pumpEvents();
    harness.settle();
    EXPECT_TRUE(holder.muted());
    // Muting disables the slider but does not turn the volume down to zero: the text still reads
    // 80%, the level that applies again after unmuting.
    EXPECT_FALSE(harness.property("soundboardVolume", "enabled").toBool());
    EXPECT_EQ(harness.property("soundboardVolumeText", "text").toString(), "80%");
    EXPECT_TRUE(tileEnabled("horn")) << "muting silences this machine only";
    EXPECT_EQ(harness.property("soundboardMute", "tip").toString(), "Включить звуки");
}

// The call controls' sounds button shows once a call is attached and opens the panel over the window.
TEST_F(SoundboardPanelTest, TheCallControlsSoundsButtonOpensThePanel) {
    // The bar is placed at the bottom of a tall window, which leaves room for the panel above it.
    ASSERT_TRUE(harness.loadInline(R"(
        Item {
            property alias bar: bar
            CallControlsBar { id: bar; objectName: "bar"; width: 800; anchors.bottom: parent.bottom }
        })", {800, 700}));
    // The inline source cannot name the C++ holder, so it is handed over after loading. With no
    // call attached yet the button must still be hidden.
    harness.find("bar")->setProperty("soundboard", QVariant::fromValue(&holder));
    harness.settle();
    EXPECT_FALSE(harness.isShown("callControl_sounds")) << "no call attached, no button";
    attach();
    ASSERT_TRUE(harness.isShown("callControl_sounds"));
    harness.click("callControl_sounds");
    ASSERT_TRUE(harness.isShown("soundboardGrid")) << "the panel opened";
    EXPECT_TRUE(harness.isShown("soundTile_horn"));
    harness.saveForReview("soundboard_panel_from_bar");
    harness.click("soundboardClose");
    EXPECT_FALSE(harness.isShown("soundboardGrid"));
    EXPECT_EQ(holder.roomId(), QStringLiteral("r1")) << "closing the panel leaves the soundboard with the call";
}

// The chips over one participant's tile follow the holder's bursts row by row: a burst that stays
// keeps its chip while a newer one pushes the oldest out.
TEST_F(SoundboardPanelTest, BurstChipsFollowTheHolderRowByRow) {
    // The call is attached before anything is drawn, so the overlay starts with a holder that
    // already follows room r1.
    attach();
    ASSERT_TRUE(harness.loadInline(R"(
        Item {
            property alias overlay: overlay
            width: 300; height: 200
            SoundboardBurstOverlay { id: overlay; objectName: "overlay"; anchors.fill: parent; userId: "u-ann" }
        })", {300, 200}));
    harness.find("overlay")->setProperty("provider", QVariant::fromValue(&holder));
    // Looked up anew at each call, because chips come and go between the checks.
    auto chips = [&] { return visibleTextsNamed(harness.find("overlay"), "burstName"); };
    auto playBy = [&](const char *user, const char *name) {
        SoundboardPlayReceivedEvent::Fields fields;
        fields.roomId = QStringLiteral("r1");
        fields.soundId = QStringLiteral("horn");
        // The chip shows the name carried by the event. The sound id is "horn" throughout, but the
        // catalog's name for it never appears in the expected texts.
        fields.name = QString::fromUtf8(name);
        fields.triggeredByUserId = QString::fromUtf8(user);
        bus.emit(SoundboardPlayReceivedEvent(fields));
        pumpEvents();
        harness.settle();
    };
    playBy("u-ann", "первый");
    playBy("u-bob", "чужой");
    EXPECT_EQ(chips(), QStringList{"первый"}) << "only this participant's bursts";
    const QList<QQuickItem *> firstChips = drawnItemsNamed(harness.find("overlay"), "burstChip");
    ASSERT_EQ(firstChips.size(), 1);
    // A QPointer turns null when its item is destroyed, so the chip's end can be checked below; a
    // raw pointer would dangle.
    QPointer<QQuickItem> first(firstChips.first());
    playBy("u-ann", "второй");
    // Comparing the item itself, not its text, proves that the row was kept and not rebuilt with
    // the same name. A rebuilt chip would run its entrance again.
    EXPECT_EQ(drawnItemsNamed(harness.find("overlay"), "burstChip").first(), first.data())
        << "a newer burst leaves the older chip where it is, entrance done";
    playBy("u-ann", "третий");
    EXPECT_EQ(chips(), (QStringList{"второй", "третий"}));
    EXPECT_TRUE(first.isNull()) << "the third burst pushed the oldest chip out";
    playBy("u-ann", "очень длинное название звука, которое не помещается");
    harness.saveForReview("soundboard_bursts");
    // The clock has not moved since the first burst, so they all began at the same moment and one
    // step carries them all past their end.
    clock.advance(1400ms);
    pumpEvents();
    harness.settle();
    EXPECT_TRUE(chips().isEmpty()) << "every burst expired";
}

} // namespace
