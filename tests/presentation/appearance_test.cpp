/*
 * Checks appearance and chat settings from stored text up to the colours, sizes and settings page
 * the user sees. Providers are built over real repositories and one in-memory storage, whose
 * values, write counter and failure switches show what was saved and what happens when storage
 * fails. The theme tests set mode, system preference and text scale directly on AppTheme and read
 * the derived values back. The last test joins both providers to the real settings page through
 * the service locator, which has to be filled before the page loads and emptied before the
 * providers go away.
 */
#include "core/di/service_locator.h"
#include "data/repositories/appearance_repository_impl.h"
#include "data/repositories/chat_settings_repository_impl.h"
#include "platform/native_appearance_service.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "support/async_helpers.h"
#include "support/memory_storage_repository.h"
#include "support/qml_harness.h"
#include "theme/app_colors_extension.h"
#include "theme/app_theme.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::MemoryStorageRepository;
using vintorra::testing::pumpEvents;
using vintorra::testing::QmlHarness;
using vintorra::testing::runTask;

namespace {

// Records the requested modes in order and completes at once, so a test can check both which modes
// reached the host and how many calls were made.
class RecordingNativeAppearance final : public NativeAppearanceServiceInterface {
public:
    QCoro::Task<> setThemeMode(ThemeMode mode) override {
        modes.append(mode);
        co_return;
    }
    QList<ThemeMode> modes;
};

// Stands for one run of the application. Passing the same storage to two of these imitates a
// restart, since nothing else is shared between them.
struct AppearanceRun {
    explicit AppearanceRun(std::shared_ptr<MemoryStorageRepository> storage)
        : native(std::make_shared<RecordingNativeAppearance>()),
          provider(native, std::make_shared<AppearanceRepositoryImpl>(std::move(storage))) {}
    // Has to stay declared before provider: members are initialised in declaration order, and the
    // provider's initialiser copies this pointer.
    std::shared_ptr<RecordingNativeAppearance> native;
    AppearanceProvider provider;
};

TEST(AppearanceSettings, ChoicesSurviveARestart) {
    auto storage = std::make_shared<MemoryStorageRepository>();
    {
        // The inner block ends the first run before the second is built, so what the second run
        // knows can come only from storage.
        AppearanceRun first(storage);
        runTask(first.provider.loadSettings());
        EXPECT_EQ(first.provider.settings(), AppearanceSettings{});
        EXPECT_EQ(first.provider.chatFontSize(), 14);
        runTask(first.provider.setThemeMode(ThemeMode::Dark));
        runTask(first.provider.setChatTextSize(ChatTextSize::Large));
    }
    EXPECT_EQ(storage->values.value("app_theme_mode"), "dark");
    EXPECT_EQ(storage->values.value("app_chat_text_size"), "large");

    AppearanceRun second(storage);
    runTask(second.provider.loadSettings());
    EXPECT_EQ(second.provider.settings().themeMode, ThemeMode::Dark);
    EXPECT_EQ(second.provider.chatFontSize(), 16);
    // The second run never calls setThemeMode(), so the single recorded mode comes from
    // loadSettings().
    EXPECT_EQ(second.native->modes, QList<ThemeMode>{ThemeMode::Dark}) << "the host hears the loaded mode";
}

TEST(AppearanceSettings, StoredNamesAreReadExactly) {
    struct Case {
        std::optional<QString> mode, size;
        ThemeMode expectedMode;
        int expectedFont;
    };
    // An unknown name falls back to the default for its own setting. "Dark" and "LARGE" fail on
    // letter case alone and give System and 14, while "light" and "small" match and give Light and
    // 12.
    const Case cases[] = {
        {std::nullopt, std::nullopt, ThemeMode::System, 14}, {"Dark", "LARGE", ThemeMode::System, 14},
        {"light", "small", ThemeMode::Light, 12},           {"system", "standard", ThemeMode::System, 14},
        {"", "huge", ThemeMode::System, 14},
    };
    for (const Case &c : cases) {
        auto storage = std::make_shared<MemoryStorageRepository>();
        // A missing value leaves the key out of storage altogether, while an empty string is
        // stored as a value; both have to end in the default.
        if (c.mode) storage->values.insert("app_theme_mode", *c.mode);
        if (c.size) storage->values.insert("app_chat_text_size", *c.size);
        AppearanceRun run(storage);
        runTask(run.provider.loadSettings());
        EXPECT_EQ(run.provider.settings().themeMode, c.expectedMode) << c.mode.value_or("<none>").toStdString();
        EXPECT_EQ(run.provider.chatFontSize(), c.expectedFont) << c.size.value_or("<none>").toStdString();
    }
}

TEST(AppearanceSettings, UnreadableStorageKeepsDefaultsAndStillNotifies) {
    auto storage = std::make_shared<MemoryStorageRepository>();
    // A valid "dark" is stored on purpose: getting the defaults back then proves that the read
    // failed, not that the entry was absent.
    storage->values.insert("app_theme_mode", "dark");
    storage->failReads = true;
    AppearanceRun run(storage);
    QSignalSpy spy(&run.provider, &AppearanceProvider::changed);
    runTask(run.provider.loadSettings());
    EXPECT_EQ(run.provider.settings(), AppearanceSettings{});
    EXPECT_EQ(spy.count(), 1);
}

TEST(AppearanceSettings, ChoosingTheCurrentModeDoesNothing) {
    auto storage = std::make_shared<MemoryStorageRepository>();
    AppearanceRun run(storage);
    QSignalSpy spy(&run.provider, &AppearanceProvider::changed);
    // Nothing was loaded, so System and Standard are the values the provider starts with. Choosing
    // them again must not notify, call the host or write.
    runTask(run.provider.setThemeMode(ThemeMode::System));
    runTask(run.provider.setChatTextSize(ChatTextSize::Standard));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(run.native->modes.isEmpty());
    EXPECT_EQ(storage->writeCount, 0);
}

TEST(AppearanceSettings, FailedWriteKeepsTheChoiceForThisRunAndReachesTheCaller) {
    auto storage = std::make_shared<MemoryStorageRepository>();
    storage->failWrites = true;
    AppearanceRun run(storage);
    // The write error travels through the task to the caller, but the new mode has been applied
    // and sent to the host all the same. A caller that catches it must not assume that the old
    // mode is back.
    EXPECT_THROW(runTask(run.provider.setThemeMode(ThemeMode::Light)), std::runtime_error);
    EXPECT_EQ(run.provider.settings().themeMode, ThemeMode::Light);
    EXPECT_EQ(run.native->modes, QList<ThemeMode>{ThemeMode::Light});
    EXPECT_FALSE(storage->values.contains("app_theme_mode"));
}

// The system preference counts only in System mode: Light stays light on a dark system, and Dark
// stays dark on a light one.
TEST(Theme, ModeAndSystemPreferenceDecideTheBrightness) {
    EXPECT_FALSE(AppTheme::isDarkFor(ThemeMode::Light, true));
    EXPECT_TRUE(AppTheme::isDarkFor(ThemeMode::Dark, false));
    EXPECT_TRUE(AppTheme::isDarkFor(ThemeMode::System, true));
    EXPECT_FALSE(AppTheme::isDarkFor(ThemeMode::System, false));
}

TEST(Theme, TransitionInterpolatesEveryRoleAndOverlaysFollowBrightness) {
    AppTheme theme(nullptr);
    EXPECT_EQ(theme.appColors(), AppColorsExtension::light());
    // The colours are written as alpha, red, green, blue: black at alpha 0x0A here, and white at
    // the same alpha once the theme is dark.
    EXPECT_EQ(theme.hoverOverlay(), QColor::fromRgba(0x0A000000U));

    theme.setThemeMode(ThemeMode::System);
    theme.setSystemPrefersDark(true);
    EXPECT_TRUE(theme.dark());
    // The overlay follows the theme in use (here: dark through the system), at once.
    EXPECT_EQ(theme.hoverOverlay(), QColor::fromRgba(0x0AFFFFFFU));
    EXPECT_EQ(theme.selectedOverlay(), QColor::fromRgba(0x1FFFFFFFU));

    // Sets the transition position by hand, so no animation has to run. Red goes from 109 to 148,
    // whose middle 128.5 rounds up to 129 (0x81); green gives 133 (0x85) and blue 142 (0x8E).
    theme.setProgress(0.5);
    // mutedText halfway between #6D6F78 and #949BA4.
    EXPECT_EQ(theme.appColors().mutedText, QColor(0x81, 0x85, 0x8E));
    // Finishes the transition, after which the colours must equal the dark set exactly, with no
    // rounding left over from blending.
    theme.settle();
    EXPECT_EQ(theme.appColors(), AppColorsExtension::dark());
    EXPECT_EQ(theme.scheme().surface, QColor(0x2B2D31));
    EXPECT_EQ(theme.components().pageBackground, QColor(0x1E1F22));
}

TEST(Theme, BothThemesShareSizesAndWeights) {
    AppTheme theme(nullptr);
    // Reads the styles anew at each call and leaves colour out, because colour is the one part
    // expected to differ between the two themes.
    const auto sizes = [&] {
        QList<std::tuple<int, int, double>> out;
        for (const TextStyle &s : {theme.displayLarge(), theme.displayMedium(), theme.displaySmall(), theme.bodyLarge(),
                                   theme.bodyMedium(), theme.bodySmall(), theme.labelLarge(), theme.labelMedium(),
                                   theme.labelSmall()})
            out.append({s.pixelSize, s.weight, s.lineHeight});
        return out;
    };
    const auto light = sizes();
    const QColor lightBody = theme.bodyLarge().color;
    theme.setThemeMode(ThemeMode::Dark);
    // Without settling, the body colour could still be a blend of the light and dark values.
    theme.settle();
    EXPECT_EQ(sizes(), light);
    EXPECT_EQ(lightBody, QColor(0x2E3338));
    EXPECT_EQ(theme.bodyLarge().color, QColor(0xDBDEE1));
}

TEST(Theme, LerpEndsAreExact) {
    const auto light = AppColorsExtension::light();
    const auto dark = AppColorsExtension::dark();
    // Compares whole colour sets, so a role left out of lerp() shows up here as soon as its light
    // and dark values differ.
    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);
}

TEST(Theme, SystemTextSizeIsKeptBetweenOneAndOnePointThree) {
    struct Case {
        double system, expected;
    };
    // Finite values are clamped: 0.5 gives 1.0 and 2.25 gives 1.3. Infinity gives 1.0, not the
    // upper limit, so it counts as an unusable reading, just like NaN.
    const Case cases[] = {{0.5, 1.0},  {1.0, 1.0},  {1.15, 1.15},
                          {1.3, 1.3},  {2.25, 1.3}, {std::numeric_limits<double>::quiet_NaN(), 1.0},
                          {0.0, 1.0},  {-1.0, 1.0}, {std::numeric_limits<double>::infinity(), 1.0}};
    for (const Case &c : cases) EXPECT_EQ(AppTheme::clampTextScale(c.system), c.expected) << c.system;
}

TEST(Theme, TextStylesAndViewSizesGrowWithTheTextScaleOnly) {
    AppTheme theme(nullptr);
    QSignalSpy changes(&theme, &AppTheme::changed);
    // 0.8 is raised to 1.0, the scale already in use, so no change is signalled.
    theme.setSystemTextScale(0.8);
    EXPECT_EQ(changes.size(), 0) << "a small system size changes nothing";
    EXPECT_EQ(theme.bodyLarge().pixelSize, 14);

    theme.setSystemTextScale(1.25);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(theme.bodyLarge().pixelSize, 18); // 17.5 rounded
    EXPECT_EQ(theme.labelSmall().pixelSize, 14);
    EXPECT_EQ(theme.displayLarge().weight, 700);
    EXPECT_EQ(theme.displayLarge().lineHeight, 1.2);
    // 12 * 1.25 = 15. Weight and the line height factor above keep their values, since scaling
    // them too would enlarge the text twice.
    EXPECT_EQ(theme.sp(12), 15);

    // The requested 3.0 is cut to 1.3 before use, so sp(20) gives 26 and not 60.
    theme.setSystemTextScale(3.0);
    EXPECT_EQ(theme.textScale(), 1.3);
    EXPECT_EQ(theme.sp(20), 26);
    EXPECT_EQ(theme.labelLarge().hasColor, false) << "inherited colours stay inherited";
}

} // namespace

TEST(ChatSettings, ThePagesChoiceTakesOnlyTheStoredNames) {
    struct Case {
        const char *name;
        EnterKeyBehavior expected;
        int writes;
    };
    // Send is the starting behaviour, so a rejected name and a repeated "send" look the same in
    // the setting; the write count shows that neither touched storage.
    const Case cases[] = {
        {"newline", EnterKeyBehavior::newline, 1},
        {"Newline", EnterKeyBehavior::send, 0},
        {"", EnterKeyBehavior::send, 0},
        {"send", EnterKeyBehavior::send, 0},  // already in effect: nothing written
    };
    for (const Case &c : cases) {
        MemoryStorageRepository storage;
        ChatSettingsRepositoryImpl repository(storage);
        ChatSettingsProvider settings(repository);
        settings.chooseEnterKeyBehavior(c.name);
        // The choice is made by a plain call with no task to wait for, so events are pumped before
        // its write is counted.
        pumpEvents();
        EXPECT_EQ(settings.settings().enterKeyBehavior, c.expected) << c.name;
        EXPECT_EQ(storage.writeCount, c.writes) << c.name;
    }
}

// The page in the offscreen harness over the real holders and one storage kept in memory.
TEST(AppearanceSettingsView, TheEnterKeyChoiceShowsTheCurrentOneAndIsStoredUnderTheChatSettingsKey) {
    auto storage = std::make_shared<MemoryStorageRepository>();
    AppearanceRun appearance(storage);
    ChatSettingsRepositoryImpl chatRepository(*storage);
    ChatSettingsProvider chat(chatRepository);
    auto &locator = ServiceLocator::instance();
    locator.reset();
    // Both providers live on this function's stack, so the empty deleter keeps the locator from
    // deleting them. The locator's pointers are valid just as long as these locals.
    locator.registerSingleton<AppearanceProvider>(std::shared_ptr<AppearanceProvider>(&appearance.provider, [](AppearanceProvider *) {}));
    locator.registerSingleton<ChatSettingsProvider>(std::shared_ptr<ChatSettingsProvider>(&chat, [](ChatSettingsProvider *) {}));
    {
        // The block destroys the page before the locator is emptied and before the providers it
        // uses go out of scope.
        QmlHarness harness;
        ASSERT_TRUE(harness.load("presentation/screens/AppearanceSettingsScreen.qml", {}, {700, 1000}))
            << harness.errors().toStdString();
        EXPECT_EQ(harness.property("enterSends", "secondLine").toString(), "Shift+Enter — новая строка");
        EXPECT_EQ(harness.property("enterBreaksLine", "label").toString(), "Enter — новая строка");

        // A null row means no click, which checks the page as first shown. The write count runs on
        // across the steps, so clicking the current row again leaves it at 1.
        struct Step {
            const char *row;
            const char *stored;
            bool sendsMarked;
            int writes;
        };
        const Step steps[] = {
            {nullptr, nullptr, true, 0},  // nothing stored: Enter sends
            {"enterBreaksLine", "newline", false, 1},
            {"enterBreaksLine", "newline", false, 1},  // the current one again: nothing written
            {"enterSends", "send", true, 2},
        };
        for (const Step &step : steps) {
            if (step.row) harness.click(step.row);
            pumpEvents();
            harness.settle();
            const QString what = step.row ? step.row : "start";
            EXPECT_EQ(harness.property("enterSends", "current").toBool(), step.sendsMarked) << what.toStdString();
            // The two rows must always be marked oppositely, so one flag per step covers both.
            EXPECT_EQ(harness.property("enterBreaksLine", "current").toBool(), !step.sendsMarked) << what.toStdString();
            EXPECT_EQ(storage->writeCount, step.writes) << what.toStdString();
            if (step.stored) {
                EXPECT_EQ(storage->values.value("chat_enter_key_behavior"), step.stored) << what.toStdString();
            }
            if (step.row && QString(step.row) == "enterBreaksLine") harness.saveForReview("appearance-enter-key");
        }
        EXPECT_EQ(storage->values.keys(), QStringList{"chat_enter_key_behavior"}) << "no appearance key written";
    }
    // Drops the borrowed pointers while the providers still exist, so later tests cannot reach
    // destroyed objects.
    locator.reset();
}
