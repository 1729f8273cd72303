/*
 * Drives the sign-in, password recovery and email verification models against a fake port that
 * records calls as lines of text, so a test can compare what the user would see with what would be
 * sent. A reply is chosen by setting fields on the fake before the model acts. Handlers that
 * return a task are run to the end with runTask, while work a model starts by itself, such as the
 * check after the last digit, gets its turn through pumpEvents. The resend wait runs on
 * ManualClock, so a minute passes without real waiting.
 */
#include "presentation/screens/auth/auth_port.h"
#include "presentation/screens/auth/email_verification_model.h"
#include "presentation/screens/auth/login_model.h"
#include "presentation/screens/auth/password_recovery_model.h"

#include "async_helpers.h"
#include "fake_auth_port.h"
#include "manual_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

TEST(LoginModel, RulesStopTheSignInBeforeAnythingIsSent) {
    FakeAuthPort auth;
    LoginModel model(auth);
    // The password is valid here, so only the email rule can stop this attempt: the address has an
    // @ but no dot in its domain.
    runTask(model.handleLogin("ann@nodomain", "secret-pass"));
    EXPECT_EQ(model.emailError(), "Введите корректный адрес email");
    // Seven characters, one short of the minimum of eight.
    runTask(model.handleLogin("ann@x.io", "1234567"));
    EXPECT_EQ(model.passwordError(), "Пароль должен содержать не менее 8 символов");
    // Checked after both refusals, so it covers the email rule and the password rule together.
    EXPECT_TRUE(auth.calls.isEmpty());
    QSignalSpy signedIn(&model, &LoginModel::signedIn);
    runTask(model.handleLogin("ann@x.io", " pass word "));
    // Two blanks follow the address: one separates the recorded fields, the other is the
    // password's own first character. Trimming the password would change this line.
    EXPECT_EQ(auth.calls, QStringList({"login ann@x.io  pass word "}));  // the password as typed
    EXPECT_EQ(signedIn.size(), 1);
    EXPECT_FALSE(model.loading());
}

TEST(LoginModel, RefusedSignInShowsTheHolderText) {
    FakeAuthPort auth;
    // The state is the same "unauthenticated" as for an account pending deletion. Here the third
    // field is empty, and the text goes to the form unchanged.
    auth.loginOutcome = {"unauthenticated", "Неверный email или пароль", {}};
    LoginModel model(auth);
    runTask(model.handleLogin("ann@x.io", "password1"));
    EXPECT_EQ(model.error(), "Неверный email или пароль");
    EXPECT_FALSE(model.loading());
}

// Each row signs in to an account pending deletion, waits for the offer and answers it. The
// declined row keeps restoreWorks true, so a restore made despite the refusal would show up as an
// unexpected signedIn.
TEST(LoginModel, TheRestoreOffer) {
    struct Case {
        const char *what;
        bool answer;
        bool restoreWorks;
        QString restoreError;
        int signedIn;
        const char *error;
    };
    const Case cases[] = {
        {"declined", false, true, {}, 0, "Аккаунт ожидает удаления"},
        {"restored", true, true, {}, 1, ""},
        {"restore refused with text", true, false, "Срок восстановления истёк", 0, "Срок восстановления истёк"},
        {"restore refused silently", true, false, {}, 0, "Не удалось восстановить аккаунт"},
    };
    // A new fake, model and spies for each row keep calls and signals of one case out of the next.
    for (const Case &c : cases) {
        FakeAuthPort auth;
        auth.loginOutcome = {"unauthenticated", "Account pending deletion", QString("ann@x.io")};
        auth.restoreWorks = c.restoreWorks;
        auth.restoreError = c.restoreError;
        LoginModel model(auth);
        QSignalSpy offered(&model, &LoginModel::restoreOffered);
        QSignalSpy signedIn(&model, &LoginModel::signedIn);
        runTask(model.handleLogin("ann@x.io", "password1"));
        // Without an offer the answer below would test nothing, so the test stops here.
        ASSERT_EQ(offered.size(), 1) << c.what;
        EXPECT_TRUE(model.loading()) << c.what;  // the form stays disabled under the dialog
        // Only yes or no is passed in. The address and password in the recorded "restore" call
        // come from what the model kept from handleLogin.
        runTask(model.answerRestore(c.answer));
        EXPECT_EQ(signedIn.size(), c.signedIn) << c.what;
        EXPECT_EQ(model.error(), c.error) << c.what;
        EXPECT_FALSE(model.loading()) << c.what;
        if (!c.answer) { EXPECT_TRUE(auth.calls.contains("clearPendingDeletion")); }
        else EXPECT_TRUE(auth.calls.contains("restore ann@x.io password1")) << c.what;
    }
}

// A sign-in or restore whose connection then fails keeps its session ("connectionFailure"): the
// form hands over to the gate (which shows the failure page) instead of sitting silent, and a
// restore that worked never shows its failure text.
TEST(LoginModel, ASessionKeptWhileItsConnectionIsRetriedHandsOverToTheGate) {
    {
        FakeAuthPort auth;
        auth.loginOutcome = {"connectionFailure", {}, {}};
        LoginModel model(auth);
        QSignalSpy signedIn(&model, &LoginModel::signedIn);
        runTask(model.handleLogin("ann@x.io", "password1"));
        EXPECT_EQ(signedIn.size(), 1);
        EXPECT_TRUE(model.error().isEmpty());
        EXPECT_FALSE(model.loading());
    }
    {
        FakeAuthPort auth;
        auth.loginOutcome = {"unauthenticated", "Account pending deletion", QString("ann@x.io")};
        // The restore itself succeeds but leaves the session in this state, which must still count
        // as signed in.
        auth.restoredState = "connectionFailure";
        LoginModel model(auth);
        QSignalSpy signedIn(&model, &LoginModel::signedIn);
        runTask(model.handleLogin("ann@x.io", "password1"));
        runTask(model.answerRestore(true));
        EXPECT_EQ(signedIn.size(), 1);
        EXPECT_TRUE(model.error().isEmpty()) << model.error().toStdString();
        EXPECT_FALSE(model.loading());
    }
}

TEST(PasswordRecoveryModel, CodeRequestThenResetWithTheCooldown) {
    FakeAuthPort auth;
    ManualClock clock;
    PasswordRecoveryModel model(auth, clock);
    QSignalSpy codeEntry(&model, &PasswordRecoveryModel::codeEntryRequested);
    // The leading blank makes the address invalid: it is refused, not trimmed.
    runTask(model.sendPin(" ann@x.io"));
    EXPECT_EQ(model.emailError(), "Введите корректный адрес email");
    EXPECT_TRUE(auth.calls.isEmpty());
    EXPECT_EQ(codeEntry.size(), 0);

    runTask(model.sendPin("ann@x.io"));
    EXPECT_EQ(model.step(), "enterPinAndPassword");
    // A full wait is shown as 0:60, not 1:00, because the label counts plain seconds.
    EXPECT_EQ(model.resendLabel(), "Отправить код повторно (0:60)");
    EXPECT_FALSE(model.canResend());
    EXPECT_EQ(codeEntry.size(), 1);

    // The wait's ticks redraw the label but leave the keyboard where the user put it.
    QSignalSpy changes(&model, &PasswordRecoveryModel::changed);
    clock.advance(3s);
    // One change for each second is the least expected; the lower bound leaves room for further
    // redraws.
    EXPECT_GE(changes.size(), 3);
    EXPECT_EQ(codeEntry.size(), 1);

    // Text entered in box 0 spreads over the following boxes, so this fills three of four.
    model.pin()->textChanged(0, "123");
    runTask(model.resetPassword("newpassword", "newpassword"));
    EXPECT_EQ(model.error(), "Введите все 4 цифры кода");
    EXPECT_FALSE(model.submitted());  // as-you-type checks stay off

    // The blank does not count as a digit, so the code is complete and the check moves on to the
    // passwords.
    model.pin()->textChanged(0, "12 34");
    runTask(model.resetPassword("newpassword", "other"));
    EXPECT_EQ(model.confirmError(), "Пароли не совпадают");
    EXPECT_TRUE(model.submitted());
    // After a submit that got past the code check, recheck updates the field errors as the user
    // types, without another submit.
    model.recheck("newpassword", "newpassword");
    EXPECT_EQ(model.confirmError(), "");

    // The odd capitals show that the reply is matched without regard to case before it is turned
    // into the user's text.
    auth.resetError = "PIN is Invalid Or Expired";
    runTask(model.resetPassword("newpassword", "newpassword"));
    EXPECT_EQ(model.error(), "Неверный или просроченный код");
    EXPECT_EQ(model.pin()->code(), "");
    EXPECT_EQ(model.pin()->focusIndex(), 0);
    EXPECT_EQ(codeEntry.size(), 2);  // back to the emptied first box

    auth.resetError.clear();
    model.pin()->textChanged(0, "5678");
    runTask(model.resetPassword("newpassword", "newpassword"));
    EXPECT_EQ(model.step(), "success");
    // resetPassword takes no address; the model uses the one given to sendPin.
    EXPECT_EQ(auth.calls.last(), "reset ann@x.io 5678 newpassword");
}

TEST(PasswordRecoveryModel, ResendWaitsAMinuteAndGoingBackStartsAfresh) {
    FakeAuthPort auth;
    ManualClock clock;
    PasswordRecoveryModel model(auth, clock);
    runTask(model.sendPin("ann@x.io"));
    // The task ends without a request, so the count below stays at one.
    runTask(model.resendPin());
    EXPECT_EQ(auth.calls.count("forgot ann@x.io"), 1);  // refused during the wait
    clock.advance(60s);
    EXPECT_EQ(model.resendLabel(), "Отправить код повторно");
    QSignalSpy resent(&model, &PasswordRecoveryModel::codeResent);
    runTask(model.resendPin());
    EXPECT_EQ(resent.size(), 1);
    EXPECT_EQ(model.resendLabel(), "Отправить код повторно (0:60)");

    // Forty seconds of the wait are left when the user goes back. Going back drops them, so the
    // next sendPin reaches the port and gets its refusal.
    clock.advance(20s);
    model.goBackToEmail();
    EXPECT_EQ(model.step(), "enterEmail");
    EXPECT_TRUE(model.canResend());
    auth.forgotError = "Too many requests";
    runTask(model.sendPin("ann@x.io"));
    EXPECT_EQ(model.error(), "Слишком много запросов. Попробуйте через несколько минут.");
    EXPECT_EQ(model.step(), "enterEmail");
}

TEST(EmailVerificationModel, PastedCodeChecksAtOnceAndCompletesOnce) {
    FakeAuthPort auth;
    EmailVerificationModel model(auth);
    QSignalSpy completed(&model, &EmailVerificationModel::completed);
    model.pin()->textChanged(0, "123456");
    pumpEvents();
    // Six pasted digits are cut to the four boxes, and the full code is sent without a call to
    // verify().
    EXPECT_EQ(auth.calls, QStringList({"verify 1234"}));
    EXPECT_EQ(completed.size(), 1);
    // Both would finish the page, but it has already completed, so neither may emit the signal
    // again.
    model.completeIfVerified();
    model.skip();
    EXPECT_EQ(completed.size(), 1);
}

TEST(EmailVerificationModel, IncompleteAndWrongCodes) {
    FakeAuthPort auth;
    auth.verifyWorks = false;
    EmailVerificationModel model(auth);
    model.pin()->textChanged(0, "123");
    runTask(model.verify());
    EXPECT_EQ(model.error(), "Введите все 4 цифры");
    EXPECT_TRUE(auth.calls.isEmpty());

    // Set before the last digit, because filling box 3 starts the check by itself.
    auth.verifyError = "Invalid PIN code or email already verified";
    model.pin()->textChanged(3, "4");
    pumpEvents();
    EXPECT_EQ(model.error(), "Invalid PIN code or email already verified");
    EXPECT_EQ(model.pin()->code(), "");
    EXPECT_EQ(model.pin()->focusIndex(), 0);
    // verifyWorks is still false, so this is a refusal without text and the model falls back to
    // its own message.
    auth.verifyError.clear();
    model.pin()->textChanged(0, "9999");
    pumpEvents();
    EXPECT_EQ(model.error(), "Неверный PIN-код");
}
