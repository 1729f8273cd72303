/*
 * Checks the logic behind the sign-in and recovery forms through plain objects, with no widget on
 * screen. PinCodeModel is driven by the calls a row of four input boxes would make, and is read
 * back through its digits, its focus index and the submitRequested signal. ResendCooldown runs on
 * a ManualClock, so a minute passes through advance calls and not in real time. The last test
 * feeds service messages to recoveryErrorText and compares the text meant for the user.
 */
#include "presentation/widgets/auth/pin_code_model.h"
#include "presentation/widgets/auth/recovery_error_text.h"
#include "presentation/widgets/auth/resend_cooldown.h"

#include "manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;

namespace {

struct PinStep {
    int box;
    QString text;
};

struct PinCase {
    const char *what;
    QStringList before;
    PinStep step;
    QStringList after;
    // After a paste the focus rests on the last filled box, so three digits give 2. After a single
    // typed digit it moves to the next box, so a digit in box 0 gives 1.
    int focus;
    bool submits;  // with auto-submit on
};

} // namespace

// Two or more digits are laid out from box 0 whichever box received them, and the boxes after them
// are emptied: "37" typed into box 2 of 1-2-3 leaves 3-7 and two blanks. A lone digit stays in its
// own box, as the Cyrillic row shows.
TEST(PinCodeModel, TypingAndPastingSpreadTheDigits) {
    const PinCase cases[] = {
        {"paste four into box 0", {"", "", "", ""}, {0, "1234"}, {"1", "2", "3", "4"}, 3, true},
        {"paste six uses four", {"", "", "", ""}, {0, "123456"}, {"1", "2", "3", "4"}, 3, true},
        {"paste with a blank", {"", "", "", ""}, {0, "12 34"}, {"1", "2", "3", "4"}, 3, true},
        {"paste three", {"", "", "", ""}, {0, "123"}, {"1", "2", "3", ""}, 2, false},
        {"second digit into a filled box", {"1", "2", "3", ""}, {2, "37"}, {"3", "7", "", ""}, 1, false},
        {"paste into a filled box spreads that digit first", {"5", "", "", ""}, {0, "5123"}, {"5", "1", "2", "3"}, 3, true},
        {"one digit moves on", {"", "", "", ""}, {0, "7"}, {"7", "", "", ""}, 1, false},
        {"fourth digit submits", {"1", "2", "3", ""}, {3, "4"}, {"1", "2", "3", "4"}, 3, true},
        {"letters are dropped", {"", "", "", ""}, {1, "a"}, {"", "", "", ""}, 0, false},
        {"Cyrillic and a digit", {"", "", "", ""}, {1, "я9"}, {"", "9", "", ""}, 2, false},
    };
    for (const PinCase &c : cases) {
        PinCodeModel model;
        model.setAutoSubmit(true);
        // The starting digits go in one at a time, since a longer text would be spread as a paste.
        for (int i = 0; i < 4; ++i)
            if (!c.before[i].isEmpty()) model.textChanged(i, c.before[i]);
        // Created after the starting digits are in, so it counts only what the step itself sends.
        QSignalSpy submits(&model, &PinCodeModel::submitRequested);
        model.textChanged(c.step.box, c.step.text);
        EXPECT_EQ(model.digits(), c.after) << c.what;
        // Without a digit in the step the focus and submit columns are not compared, so those
        // values in the letters row have no effect.
        if (!c.step.text.contains(QRegularExpression("\\d"))) continue;
        EXPECT_EQ(model.focusIndex(), c.focus) << c.what;
        EXPECT_EQ(submits.size(), c.submits ? 1 : 0) << c.what;
    }
}

TEST(PinCodeModel, NoAutomaticCheckWhileBusyOrWhenTurnedOff) {
    PinCodeModel recovery;  // auto-submit off
    QSignalSpy recoverySubmits(&recovery, &PinCodeModel::submitRequested);
    recovery.textChanged(0, "1234");
    EXPECT_EQ(recoverySubmits.size(), 0);
    EXPECT_EQ(recovery.code(), "1234");

    PinCodeModel verification;
    verification.setAutoSubmit(true);
    // Busy has to be set before the digits arrive, because the fourth digit would otherwise submit
    // at once. It also stops Enter in the last box, which submits on a model that is not busy.
    verification.setBusy(true);
    QSignalSpy submits(&verification, &PinCodeModel::submitRequested);
    verification.textChanged(0, "1234");
    verification.enterPressed(3);
    EXPECT_EQ(submits.size(), 0);
}

TEST(PinCodeModel, BackspaceEnterAndClear) {
    PinCodeModel model;
    model.textChanged(0, "1");
    model.textChanged(1, "2");
    EXPECT_TRUE(model.backspace(2));  // empty third box: focus back, digit kept
    EXPECT_EQ(model.focusIndex(), 1);
    EXPECT_EQ(model.digits()[1], "2");
    EXPECT_FALSE(model.backspace(1));  // a filled box deletes its own digit
    EXPECT_FALSE(model.backspace(0));  // the first box: nothing special
    model.enterPressed(1);
    EXPECT_EQ(model.focusIndex(), 2);
    QSignalSpy submits(&model, &PinCodeModel::submitRequested);
    // At most two of the four digits are present here and automatic submit is off, yet Enter in
    // the last box still sends the signal. A receiver therefore cannot take submitRequested as
    // proof of a complete code.
    model.enterPressed(3);
    EXPECT_EQ(submits.size(), 1);
    model.clear();
    EXPECT_EQ(model.code(), "");
    EXPECT_EQ(model.focusIndex(), 0);
}

TEST(ResendCooldown, CountsDownFromSixtySecondsOnTheClock) {
    ManualClock clock;
    ResendCooldown cooldown(clock);
    EXPECT_EQ(cooldown.label(), "Отправить код повторно");
    cooldown.start();
    // The full minute is written as 0:60 and not 1:00, and seconds below ten get a leading zero.
    EXPECT_EQ(cooldown.label(), "Отправить код повторно (0:60)");
    clock.advance(1s);
    EXPECT_EQ(cooldown.label(), "Отправить код повторно (0:59)");
    clock.advance(52s);
    EXPECT_EQ(cooldown.label(), "Отправить код повторно (0:07)");
    clock.advance(6s);
    EXPECT_EQ(cooldown.label(), "Отправить код повторно (0:01)");
    EXPECT_TRUE(cooldown.active());
    clock.advance(1s);
    EXPECT_EQ(cooldown.label(), "Отправить код повторно");
    EXPECT_FALSE(cooldown.active());
    // The countdown must drop its timer on reaching zero, not merely hide the number.
    EXPECT_EQ(clock.activeTimerCount(), 0);

    cooldown.start();
    clock.advance(30s);
    cooldown.start();  // a new request starts a fresh minute
    EXPECT_EQ(cooldown.remaining(), 60);
    cooldown.reset();
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// English service texts are found inside the message whatever their case, as "too many attempts,
// wait" and "INVALID OR EXPIRED" show. The Russian rows come back unchanged, while an unknown or
// empty message gets the general text.
TEST(RecoveryErrorText, MapsServiceTextsAndKeepsOwnChecks) {
    const std::pair<const char *, const char *> cases[] = {
        {"Too Many Requests", "Слишком много запросов. Попробуйте через несколько минут."},
        {"too many attempts, wait", "Слишком много попыток. Попробуйте позже."},
        {"PIN is INVALID OR EXPIRED", "Неверный или просроченный код"},
        {"password must be at least 8 characters", "Пароль должен содержать не менее 8 символов"},
        {"Email обязателен", "Email обязателен"},
        {"PIN-код должен содержать 4 цифры", "PIN-код должен содержать 4 цифры"},
        {"Новый пароль обязателен", "Новый пароль обязателен"},
        {"Не удалось сбросить пароль", "Не удалось сбросить пароль"},
        {"КОД устарел", "КОД устарел"},
        {"Network error: connection refused", "Произошла ошибка. Попробуйте позже."},
        {"", "Произошла ошибка. Попробуйте позже."},
    };
    for (const auto &[message, shown] : cases) EXPECT_EQ(recoveryErrorText(message), shown) << message;
}
