/*
 * Checks sign-up in two stages: a form model that validates the fields and calls the auth port,
 * and a flow model that leads from the form through e-mail verification and a possible wait for
 * invitations to loading the spaces. Both run on fakes: the auth fake records calls as text and
 * holds the session, the space source applies loadOutcome when it is loaded, and the flow's other
 * dependencies are lambdas that count or steer. The flow reports its steps through changed and its
 * end through finished, so the tests listen to these two signals.
 */
#include "presentation/screens/auth/register_model.h"
#include "presentation/screens/auth/registration_flow_model.h"

#include "async_helpers.h"
#include "fake_auth_port.h"
#include "fake_start_sources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The order matches the arguments of handleRegister, which lets the case rows fill it by position.
// Left as {}, it gives four empty fields.
struct Fields {
    QString username;
    QString email;
    QString password;
    QString confirmation;
};

// emailVerified keeps its default, and the connection test at the end relies on that leading to
// the verification.
User unverifiedUser() {
    User user;
    user.userId = "u1";
    user.username = "ann";
    user.email = "ann@x.io";
    return user;
}

} // namespace

TEST(RegisterModel, FieldRulesStopTheRegistrationBeforeAnythingIsSent) {
    struct Case {
        const char *what;
        Fields fields;
        const char *username;
        const char *email;
        const char *password;
        const char *confirmation;
    };
    // Apart from the all-empty row, each row breaks a single rule, so a message on the wrong field
    // shows up as a mismatch. An empty expected text means that the field has no error.
    const Case cases[] = {
        {"all empty", {}, "Никнейм обязателен", "Email обязателен", "Пароль обязателен", "Подтвердите пароль"},
        {"short nickname", {"an", "ann@x.io", "password1", "password1"}, "Никнейм должен содержать не менее 3 символов", "", "", ""},
        {"e-mail without a domain", {"ann", "ann@x", "password1", "password1"}, "", "Введите корректный адрес email", "", ""},
        {"7-character password", {"ann", "ann@x.io", "passwor", "passwor"}, "", "", "Пароль должен содержать не менее 8 символов", ""},
        {"confirmation differs", {"ann", "ann@x.io", "password1", "password2"}, "", "", "", "Пароли не совпадают"},
    };
    for (const Case &c : cases) {
        FakeAuthPort auth;
        RegisterModel model(auth);
        runTask(model.handleRegister(c.fields.username, c.fields.email, c.fields.password, c.fields.confirmation));
        EXPECT_EQ(model.usernameError(), c.username) << c.what;
        EXPECT_EQ(model.emailError(), c.email) << c.what;
        EXPECT_EQ(model.passwordError(), c.password) << c.what;
        EXPECT_EQ(model.confirmError(), c.confirmation) << c.what;
        EXPECT_TRUE(auth.calls.isEmpty()) << c.what;
        EXPECT_FALSE(model.loading()) << c.what;
    }
}

TEST(RegisterModel, ChecksWhileTypingOnlyAfterTheFirstSubmission) {
    FakeAuthPort auth;
    RegisterModel model(auth);
    // The confirmation is only a prefix of the password, as it is while being typed, so checking
    // at this point would complain about an unfinished entry.
    model.edited("ann", "ann@x.io", "password1", "passw");
    EXPECT_EQ(model.confirmError(), "");  // nothing before the first press

    // This press fails on the mismatch, and that is enough: a refused submission also switches on
    // the checks in edited.
    runTask(model.handleRegister("ann", "ann@x.io", "password1", "passw"));
    EXPECT_EQ(model.confirmError(), "Пароли не совпадают");
    model.edited("ann", "ann@x.io", "password1", "password1");
    EXPECT_EQ(model.confirmError(), "");  // and vanish as the user types
    // The checks stay on after the errors have vanished, so a new mismatch shows without another
    // press.
    model.edited("ann", "ann@x.io", "password1", "password");
    EXPECT_EQ(model.confirmError(), "Пароли не совпадают");
}

TEST(RegisterModel, SendsTrimmedNamesAndThePasswordAsTyped) {
    FakeAuthPort auth;
    RegisterModel model(auth);
    QSignalSpy registered(&model, &RegisterModel::registered);
    runTask(model.handleRegister("ann_1", " ann@x.io ", " pass word ", " pass word "));
    // " ann@x.io " fails the rule (the service would refuse it), so nothing is sent yet.
    EXPECT_EQ(model.emailError(), "Введите корректный адрес email");
    runTask(model.handleRegister("ann_1", "ann@x.io", " pass word ", " pass word "));
    // The double space is the separator followed by the password's own leading space, and its
    // trailing space is kept too. There is one entry for two presses, because the first was
    // stopped by the e-mail rule.
    EXPECT_EQ(auth.calls, QStringList({"register ann_1 ann@x.io  pass word "}));
    EXPECT_EQ(registered.size(), 1);
    EXPECT_FALSE(model.loading());
}

TEST(RegisterModel, ARefusalShowsTheHolderText) {
    FakeAuthPort auth;
    // The session ends unauthenticated with a text, and the model must pass that text on
    // unchanged.
    auth.registerOutcome = {"unauthenticated", "Пользователь с таким email уже существует", {}};
    RegisterModel model(auth);
    QSignalSpy registered(&model, &RegisterModel::registered);
    runTask(model.handleRegister("ann", "ann@x.io", "password1", "password1"));
    EXPECT_EQ(model.error(), "Пользователь с таким email уже существует");
    EXPECT_EQ(registered.size(), 0);
    EXPECT_FALSE(model.loading());
}

TEST(RegisterModel, AnAccountWhoseConnectionIsRetriedIsRegisteredNotASilentForm) {
    FakeAuthPort auth;
    // This state carries no error text, so treating it as a refusal would leave the form with
    // nothing to show. The model emits registered instead, and the flow decides where to go next.
    auth.registerOutcome = {"connectionFailure", {}, {}};
    RegisterModel model(auth);
    QSignalSpy registered(&model, &RegisterModel::registered);
    runTask(model.handleRegister("ann", "ann@x.io", "password1", "password1"));
    EXPECT_EQ(registered.size(), 1);
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_FALSE(model.loading());
}

TEST(RegisterModel, NicknameFilterKeepsOnlyLatinLettersDigitsAndUnderscore) {
    // Characters outside the set are removed, not replaced: "ann-1" becomes "ann1", and the letter
    // case is kept. Nothing is left of a fully Cyrillic name; the filter returns the empty string
    // and does not judge the length.
    const std::pair<QString, QString> cases[] = {
        {"ann_1", "ann_1"},
        {"ann-1", "ann1"},
        {QString::fromUtf8("аня"), ""},
        {QString::fromUtf8("An я_9 !"), "An_9"},
        {"", ""},
    };
    for (const auto &[typed, kept] : cases) EXPECT_EQ(RegisterModel::filterUsername(typed), kept) << typed.toStdString();
}

namespace {

class RegistrationFlowTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture, so a flow must not outlive it. Flows built in the same test
    // share the counters and the fakes.
    RegistrationFlowModel::Dependencies deps() {
        return {auth,
                spaces,
                [this] { ++markedLoaded; },
                [this]() -> QCoro::Task<VoidResult> {
                    ++waits;
                    return waitOutcome();
                },
                [this] { return shown; }};
    }
    // An empty waitError means success. Otherwise the text travels inside a failed result and is
    // not thrown, so the flow receives it as a value.
    QCoro::Task<VoidResult> waitOutcome() {
        if (waitError.isEmpty()) co_return VoidResult::success();
        co_return VoidResult::failure(UnknownApiException(waitError));
    }

    FakeAuthPort auth;
    FakeSpaceListSource spaces;
    int markedLoaded = 0;
    int waits = 0;
    QString waitError;
    // Read through a lambda at the moment the flow asks, so a change made during a load reaches a
    // flow that is already running.
    bool shown = true;
};

} // namespace

TEST_F(RegistrationFlowTest, OpensOnTheVerificationForAJustRegisteredUnverifiedUser) {
    struct Case {
        const char *what;
        QString state;
        bool justRegistered;
        bool verified;
        bool hasUser;
        RegistrationFlowState expected;
    };
    // Four conditions must hold together for the verification: authenticated, just registered,
    // unverified and a user present. Each row after the first breaks one of them.
    const Case cases[] = {
        {"just registered, unverified", "authenticated", true, false, true, RegistrationFlowState::emailVerification},
        {"verified already", "authenticated", true, true, true, RegistrationFlowState::registration},
        {"not just registered", "authenticated", false, false, true, RegistrationFlowState::registration},
        {"signed out", "unauthenticated", true, false, true, RegistrationFlowState::registration},
        {"no user", "authenticated", true, false, false, RegistrationFlowState::registration},
    };
    for (const Case &c : cases) {
        FakeAuthPort port;
        User user = unverifiedUser();
        user.emailVerified = c.verified;
        port.setSession(c.state, c.hasUser ? std::optional<User>(user) : std::nullopt);
        port.isJustRegistered = c.justRegistered;
        // The three callbacks stay empty because this test goes no further than the opening step.
        RegistrationFlowModel flow({port, spaces, {}, {}, {}});
        flow.checkInitialState();
        EXPECT_EQ(flow.state(), c.expected) << c.what;
    }
}

TEST_F(RegistrationFlowTest, WithoutInvitationsGoesFromVerificationStraightToTheSpaces) {
    RegistrationFlowModel flow(deps());
    QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
    QStringList steps;
    QObject::connect(&flow, &RegistrationFlowModel::changed, [&] {
        // changed can fire more than once within a step, so repeats are folded and only the path
        // remains.
        if (steps.isEmpty() || steps.last() != flow.stepName()) steps.append(flow.stepName());
    });
    spaces.loadOutcome = [](FakeSpaceListSource &s) { s.ids = {"s1"}; };
    flow.registrationComplete();
    runTask(flow.emailVerificationComplete());
    EXPECT_EQ(steps, QStringList({"emailVerification", "loadingSpaces"}));  // never the invitation wait
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(spaces.loadCount, 1);
    // Marking belongs to a load that succeeded; the tests of a failed load and of a screen already
    // left expect 0 here.
    EXPECT_EQ(markedLoaded, 1);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(RegistrationFlowTest, PendingInvitationsAreAwaitedAndAFailedWaitDoesNotStopTheFlow) {
    for (const QString &error : {QString(), QString("Timeout waiting for invitations")}) {
        RegistrationFlowModel flow(deps());
        QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
        // Set after the flow was built: pending invitations are looked up when the verification
        // completes, not at construction.
        auth.pendingInvitations = true;
        waitError = error;
        // The fixture lives through both passes, so the count of the first must not leak into the
        // second.
        waits = 0;
        QStringList steps;
        QObject::connect(&flow, &RegistrationFlowModel::changed, [&] { steps.append(flow.stepName()); });
        runTask(flow.emailVerificationComplete());
        EXPECT_EQ(waits, 1);
        EXPECT_TRUE(steps.contains("waitingForInvitations"));
        EXPECT_EQ(flow.error(), "");  // the wait's failure is only logged
        EXPECT_EQ(finished.size(), 1) << error.toStdString();
    }
}

TEST_F(RegistrationFlowTest, SpacesAlreadyThereAreNotLoadedAgain) {
    spaces.ids = {"s1"};
    RegistrationFlowModel flow(deps());
    QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
    runTask(flow.emailVerificationComplete());
    EXPECT_EQ(spaces.loadCount, 0);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(RegistrationFlowTest, AFailedSpaceLoadShowsItsErrorAndTheRetryLoadsAgain) {
    spaces.loadOutcome = [](FakeSpaceListSource &s) { s.error = "Network error"; };
    RegistrationFlowModel flow(deps());
    QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
    runTask(flow.emailVerificationComplete());
    // The flow stays on the loading step after the failure, so retry can repeat the load without
    // another verification.
    EXPECT_EQ(flow.state(), RegistrationFlowState::loadingSpaces);
    EXPECT_EQ(flow.error(), "Network error");
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(markedLoaded, 0);

    // The fake keeps its state between loads, so the old error has to be cleared here or it would
    // still be there after the second load.
    spaces.loadOutcome = [](FakeSpaceListSource &s) {
        s.error.clear();
        s.ids = {"s1"};
    };
    // The end state cannot show whether the old error stood beside the loading text for a while,
    // so this is caught on changed, while the retry is under way.
    bool errorClearedWhileLoading = false;
    QObject::connect(&flow, &RegistrationFlowModel::changed, [&] {
        if (flow.loadingMessage() == "Loading spaces..." && flow.error().isEmpty()) errorClearedWhileLoading = true;
    });
    flow.retry();
    // retry is not awaited here, so the event loop has to run for its load to finish.
    pumpEvents();
    EXPECT_TRUE(errorClearedWhileLoading);
    EXPECT_EQ(spaces.loadCount, 2);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(RegistrationFlowTest, AScreenNoLongerShownDoesNothingAfterItsWait) {
    // The load itself succeeds, but shown turns false before the flow resumes. It must then
    // neither finish nor mark the spaces as loaded.
    spaces.loadOutcome = [this](FakeSpaceListSource &s) {
        s.ids = {"s1"};
        shown = false;  // the user left while the spaces were loading
    };
    RegistrationFlowModel flow(deps());
    QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
    runTask(flow.emailVerificationComplete());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(markedLoaded, 0);
}

TEST(RegistrationFlowState, TextForm) {
    // The text form carries the type name in front, unlike stepName, which gives the bare
    // "waitingForInvitations".
    EXPECT_EQ(toString(RegistrationFlowState::waitingForInvitations), "RegistrationFlowState.waitingForInvitations");
}

TEST_F(RegistrationFlowTest, ARegistrationWaitingForItsConnectionGoesToTheGateNotToTheVerification) {
    // The verification needs the connection: the gate shows the failure page meanwhile and, once
    // connected, sends the just-registered user back to this flow's verification.
    RegistrationFlowModel flow(deps());
    QSignalSpy finished(&flow, &RegistrationFlowModel::finished);
    auth.setSession("connectionFailure", unverifiedUser());
    flow.registrationComplete();
    EXPECT_EQ(finished.size(), 1);
    // The step does not move: finished is emitted straight from the form, without passing through
    // the verification.
    EXPECT_EQ(flow.state(), RegistrationFlowState::registration);
    EXPECT_EQ(markedLoaded, 0) << "no space list was loaded";

    auth.setSession("authenticated", unverifiedUser());
    // A new flow stands for the return from the gate. The user is the same and only the session
    // state differs, which is what now opens the verification.
    RegistrationFlowModel next(deps());
    next.registrationComplete();
    EXPECT_EQ(next.state(), RegistrationFlowState::emailVerification);
}
