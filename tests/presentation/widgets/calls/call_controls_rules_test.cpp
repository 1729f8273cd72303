// The controls row for every call status, the level bar's easing and colours, and the device
// pickers' labels and marks.
#include "presentation/widgets/calls/call_controls_rules.h"

#include "domain/entities/rtc_call_state.h"
#include "theme/app_theme.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::callcontrols;

namespace {

// Reduces a row to its names, so one comparison covers both which buttons are there and their
// order, and a mismatch prints readable words.
QStringList controlNames(const QList<ControlState> &row) {
    QStringList names;
    for (const ControlState &c : row) names << controlName(c.control);
    return names;
}

// Returns a pointer into the given list, or nullptr when the control is absent. The list must
// outlive the pointer, so tests that read through it keep the row in a named variable; a temporary
// row will do only for a comparison with nullptr.
const ControlState *findControl(const QList<ControlState> &row, Control control) {
    for (const ControlState &c : row)
        if (c.control == control) return &c;
    return nullptr;
}

TEST(CallControlsRow, EachStatusShowsItsButtons) {
    // The row without its two optional buttons: effects, which needs a running camera, and sounds,
    // which has to be asked for.
    const QStringList fullRow{"mic", "camera", "screenShare", "hangUp", "settings", "switchCamera"};
    const struct {
        RtcCallStatus status;
        QStringList names;
    } cases[] = {
        {RtcCallStatus::incoming, {"decline", "accept"}},
        {RtcCallStatus::idle, fullRow},
        {RtcCallStatus::outgoing, fullRow},
        {RtcCallStatus::connecting, fullRow},
        {RtcCallStatus::active, fullRow},
        {RtcCallStatus::ended, fullRow},
    };
    for (const auto &c : cases) {
        Inputs in;
        in.status = c.status;
        // A running camera adds the effects button in an active call; pausing it keeps the row
        // equal to fullRow.
        in.isCameraPaused = true;
        EXPECT_EQ(controlNames(controlsFor(in)), c.names) << rtcCallStatusText(c.status).toStdString();
    }
    // Ringing: only the two answers, whatever else is asked for.
    Inputs ringing;
    ringing.status = RtcCallStatus::incoming;
    ringing.showSoundboardButton = true;
    ringing.isScreenSharing = true;
    EXPECT_EQ(controlNames(controlsFor(ringing)), (QStringList{"decline", "accept"}));
}

TEST(CallControlsRow, MediaButtonsAreRedWhileNothingIsSent) {
    // Inputs is filled by position: status, microphone muted, camera paused, screen sharing,
    // effects on. Swapping two of those flags in the struct would still compile but would change
    // what these cases mean.
    const struct {
        const char *name;
        Inputs in;
        Control control;
        bool present;
        bool active;
        // The microphone and camera icons show the present state, while the sharing icon shows
        // what a press will do: stop_screen_share appears while sharing is on.
        const char *icon;
    } cases[] = {
        {"mic on", {RtcCallStatus::active, false, true}, Control::mic, true, true, "mic"},
        {"mic muted", {RtcCallStatus::active, true, true}, Control::mic, true, false, "mic_off"},
        {"camera off", {RtcCallStatus::active, false, true}, Control::camera, true, false, "videocam_off"},
        {"camera on", {RtcCallStatus::active, false, false}, Control::camera, true, true, "videocam"},
        {"no effects while the camera is off", {RtcCallStatus::active, false, true}, Control::effects, false, false, ""},
        {"effects off with the camera on", {RtcCallStatus::active, false, false}, Control::effects, true, false, "blur_off"},
        {"effects on", {RtcCallStatus::active, false, false, false, true}, Control::effects, true, true, "blur_on"},
        {"not sharing", {RtcCallStatus::active}, Control::screenShare, true, false, "screen_share"},
        {"sharing", {RtcCallStatus::active, false, false, true}, Control::screenShare, true, true, "stop_screen_share"},
    };
    for (const auto &c : cases) {
        const QList<ControlState> row = controlsFor(c.in);
        const ControlState *found = findControl(row, c.control);
        ASSERT_EQ(found != nullptr, c.present) << c.name;
        // An expected absence has passed the check above and leaves no button to read.
        if (!found) continue;
        EXPECT_EQ(found->active, c.active) << c.name;
        EXPECT_EQ(found->icon, QString::fromUtf8(c.icon)) << c.name;
    }
}

TEST(CallControlsRow, TheSoundsButtonIsHiddenUntilShownAndDisabledUntilSomethingListens) {
    Inputs in;
    in.status = RtcCallStatus::active;
    // Being in an active call is not enough: the button has to be asked for.
    EXPECT_EQ(findControl(controlsFor(in), Control::sounds), nullptr);
    in.showSoundboardButton = true;
    in.soundboardTooltip = QStringLiteral("Звуки");
    const QList<ControlState> notReadyRow = controlsFor(in);
    const ControlState *notReady = findControl(notReadyRow, Control::sounds);
    ASSERT_NE(notReady, nullptr);
    EXPECT_FALSE(notReady->enabled);
    EXPECT_EQ(notReady->tooltip, QStringLiteral("Звуки"));
    in.soundboardReady = true;
    // Muting changes the icon to music_off but leaves the button enabled, so the user can still
    // press it.
    in.isSoundboardMuted = true;
    const QList<ControlState> row = controlsFor(in);
    const ControlState *ready = findControl(row, Control::sounds);
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->enabled);
    EXPECT_EQ(ready->icon, QStringLiteral("music_off"));
    // indexOf gives -1 for a missing name, and -1 + 1 would match a hang-up button in first place;
    // the check for a non-null button above rules that out.
    EXPECT_EQ(controlNames(row).indexOf("sounds") + 1, controlNames(row).indexOf("hangUp")) << "just before hang-up";
}

TEST(AudioLevelBar, RisesFastFallsSlowAndSnapsToZero) {
    double level = 0;
    level = audiolevel::nextDisplayLevel(level, 1);
    EXPECT_DOUBLE_EQ(level, 0.35);
    level = audiolevel::nextDisplayLevel(level, 1);
    EXPECT_NEAR(level, 0.5775, 1e-9);

    double falling = 1;
    int ticks = 0;
    // The limit of 100 steps turns a level that never reaches zero into a failed check instead of
    // an endless loop.
    while (falling > 0 && ticks < 100) {
        falling = audiolevel::nextDisplayLevel(falling, 0);
        ++ticks;
    }
    EXPECT_EQ(falling, 0.0) << "snaps to zero below 0.02";
    // At the rising rate the level would be about 0.0207 after nine steps and 0.0135 after ten,
    // which already snaps to zero. Needing more than ten steps therefore shows that falling uses a
    // smaller factor.
    EXPECT_GT(ticks, 10) << "the fall is slow";
    // The snap also applies when the level already equals its target, so a faint steady sound
    // shows as silence.
    EXPECT_EQ(audiolevel::nextDisplayLevel(0.019, 0.019), 0.0);
}

TEST(AudioLevelBar, ColourGoesGreenOrangeRed) {
    // Green holds up to 0.6 and is fully orange by 0.85; the blend lies between them, and red is
    // reached at full level.
    const struct {
        double level;
        QColor colour;
    } cases[] = {
        {0.1, AppTheme::online()},
        {0.6, AppTheme::online()},
        {0.85, AppTheme::warning()},
        {1.0, AppTheme::danger()},
    };
    for (const auto &c : cases) EXPECT_EQ(audiolevel::levelColour(c.level), c.colour) << c.level;
    const QColor between = audiolevel::levelColour(0.725);  // half way from green to orange
    // The tolerance leaves room for the rounding of colour channels, which an exact comparison
    // would not.
    EXPECT_NEAR(between.redF(), (AppTheme::online().redF() + AppTheme::warning().redF()) / 2, 0.01);
}

TEST(DevicePicker, LabelsAndMarksFollowTheSelection) {
    // The second device has an empty label, so both its row in the list and the closed picker must
    // fall back to the placeholder.
    const QList<MediaDeviceInfo> devices{{"a", "audioinput", "Headset", ""}, {"b", "audioinput", "", ""}};
    const QString placeholder = QStringLiteral("Микрофон");
    const struct {
        const char *name;
        // Unset and unknown are separate cases with the same outcome: a remembered device that has
        // been unplugged must not leave a mark on another one.
        std::optional<QString> selected;
        QString closed;
        QList<bool> marks;
    } cases[] = {
        {"a named device", QStringLiteral("a"), QStringLiteral("Headset"), {true, false}},
        {"an unnamed device reads as the placeholder", QStringLiteral("b"), placeholder, {false, true}},
        {"an unknown id: placeholder, no mark", QStringLiteral("gone"), placeholder, {false, false}},
        {"nothing selected", std::nullopt, placeholder, {false, false}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(devicepicker::closedLabel(devices, c.selected, placeholder), c.closed) << c.name;
        const QList<devicepicker::Item> items = devicepicker::items(devices, c.selected, placeholder);
        // The rows are read by index below, so a wrong size has to end the test here.
        ASSERT_EQ(items.size(), 2) << c.name;
        EXPECT_EQ(items[0].selected, c.marks[0]) << c.name;
        EXPECT_EQ(items[1].selected, c.marks[1]) << c.name;
        EXPECT_EQ(items[1].label, placeholder) << c.name;
    }
    // A selection that outlives its device list yields no rows, and the closed picker still has a
    // text to show.
    EXPECT_TRUE(devicepicker::items({}, QStringLiteral("a"), placeholder).isEmpty());
    EXPECT_EQ(devicepicker::closedLabel({}, QStringLiteral("a"), placeholder), placeholder);
}

} // namespace
