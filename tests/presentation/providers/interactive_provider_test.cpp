// The interactive holder's rules over a bot endpoint the test answers by hand: notes per failure,
// cooldowns on the clock, retired messages, and what a replaced or deleted message forgets.
#include "core/events/event_bus.h"
#include "core/exceptions/api_exception.h"
#include "core/utils/completer.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/interactive_use_cases.h"
#include "presentation/providers/interactive_provider.h"

#include "support/async_helpers.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

// Presses wait until the test answers them; each is noted as "<message> <action> [<value>]".
class HeldInteractiveAnswers final : public IntegrationInteractiveRepository {
public:
    QStringList presses;
    // The slot the next request will wait on. A test completes or fails it to answer the request
    // that took it last.
    Completer<ButtonClickResponse> answer;

    // The request is taken by value, so it lives in the coroutine for as long as the answer is
    // awaited. The awaited completer is a copy sharing its state with the member: completing the
    // member wakes this press, and putting a new completer in the member leaves this wait alone.
    QCoro::Task<ButtonClickResponse> clickButton(ButtonClickRequest request) override {
        presses << (request.messageId + ' ' + request.actionId + (request.selectedValue ? ' ' + *request.selectedValue : QString()));
        Completer<ButtonClickResponse> mine = answer;  // the test's next answer is a fresh one
        co_return co_await mine.wait();
    }
    // Takes its answer from the same slot as a button press, and is noted as "form <token>".
    QCoro::Task<ButtonClickResponse> submitModal(ModalSubmitRequest request) override {
        presses << QStringLiteral("form ") + request.token;
        Completer<ButtonClickResponse> mine = answer;
        co_return co_await mine.wait();
    }
};

// The holder comes last because it is given the use cases, the bus and the clock above it. With a
// manual clock, cooldowns end only when a test advances the time.
class InteractiveHolder : public ::testing::Test {
protected:
    ManualClock clock;
    EventBus bus;
    HeldInteractiveAnswers answers;
    ClickInteractiveElementUseCase click{answers};
    SubmitInteractiveModalUseCase submit{answers};
    InteractiveProvider holder{click, bus, submit, clock};

    static InteractiveElement control(const QString &actionId) {
        InteractiveElement e;
        e.actionId = actionId;
        e.signedToken = QStringLiteral("sig");
        e.text = actionId;
        return e;
    }
    // The space is a parameter so that a test can pass a blank one; by default the message has
    // one.
    static Message messageIn(const QString &id, std::optional<QString> spaceId = QStringLiteral("s1")) {
        Message m;
        m.id = id;
        m.conversationId = QStringLiteral("c1");
        m.spaceId = std::move(spaceId);
        return m;
    }
    // Starts a press and returns while its answer may still be out. The answer slot is renewed
    // only if this control has no press in flight: otherwise the test would lose its hold on the
    // completer the first press is waiting for and could no longer answer it. The caller keeps the
    // returned pointer, and with it the running task.
    std::unique_ptr<Pending<std::optional<ModalOpenPayload>>> press(const QString &messageId, const QString &actionId) {
        if (!holder.isActionPending(messageId, actionId)) answers.answer = Completer<ButtonClickResponse>();
        auto pending = std::make_unique<Pending<std::optional<ModalOpenPayload>>>(
            holder.activateElement(control(actionId), messageIn(messageId), std::nullopt));
        pumpEvents();
        return pending;
    }
    // Presses and answers with the failure.
    void failPress(const QString &messageId, const QString &actionId, const ApiException &error) {
        auto pending = press(messageId, actionId);
        // The error is known here only by its base type. Throwing it through raise() and catching
        // it keeps the concrete type, such as RateLimitException, on which the note and the
        // cooldown depend; std::make_exception_ptr(error) would copy just the base part.
        try {
            error.raise();
        } catch (...) {
            answers.answer.fail(std::current_exception());
        }
        // An ASSERT in a helper leaves only the helper, not the test that called it, and it needs
        // a function returning void.
        ASSERT_TRUE(spinUntil([&] { return pending->done(); }));
        pumpEvents();
    }
    void answerPress(const QString &messageId, const QString &actionId, const ButtonClickResponse &reply) {
        auto pending = press(messageId, actionId);
        answers.answer.complete(reply);
        ASSERT_TRUE(spinUntil([&] { return pending->done(); }));
    }
    // Puts "! " before an error and two spaces before an ordinary note, so a single string shows
    // both kind and text, in the holder's order.
    QStringList notesOf(const QString &messageId) {
        QStringList out;
        for (const InteractiveEphemeral &note : holder.ephemeralsFor(messageId))
            out << (note.isError ? QStringLiteral("! ") : QStringLiteral("  ")) + note.text;
        return out;
    }
};

} // namespace

TEST(InteractiveFailureNotes, EachFailureHasItsNoteAndCooldown) {
    struct Case {
        // Held through the base type, with clone() keeping the concrete one, so a single table can
        // mix rate limits, HTTP codes and network errors.
        std::shared_ptr<const ApiException> error;
        QString note;
        std::chrono::seconds cooldown;
    };
    // A rate limit without a wait of its own falls back to 60 seconds; one with 5000ms gives 5 in
    // both the text and the cooldown. HTTP codes differ even among neighbours: 503 has its own
    // note, 502 gets the general one, and 404 shows the error's own text. Only the rate limits
    // rest the control.
    const Case cases[] = {
        {RateLimitException::tooManyRequests().clone(), "Слишком много нажатий, подождите 60с.", 60s},
        {RateLimitException::tooManyRequests({}, 5000ms).clone(), "Слишком много нажатий, подождите 5с.", 5s},
        {HttpApiException("HTTP 400", 400).clone(), "Ошибка запроса, попробуйте позже.", 0s},
        {HttpApiException("No auth token — not authenticated", 401).clone(), "Сессия истекла, войдите снова.", 0s},
        {HttpApiException("HTTP 403", 403).clone(), "Нет прав для этого действия.", 0s},
        {HttpApiException("HTTP 409", 409).clone(), "Интерактив временно недоступен.", 0s},
        {HttpApiException("HTTP 410", 410).clone(), "Действие больше недоступно.", 0s},
        {HttpApiException("HTTP 503", 503).clone(), "Сервис временно недоступен.", 0s},
        {HttpApiException("HTTP 502", 502).clone(), "Произошла ошибка.", 0s},
        {HttpApiException("HTTP 404", 404).clone(), "HTTP 404", 0s},
        {NetworkException("Network error: refused").clone(), "Нет соединения, попробуйте ещё раз.", 0s},
        {TimeoutException("HTTP /x timed out", 45s).clone(), "Нет соединения, попробуйте ещё раз.", 0s},
        {ValidationException("signed_token is required").clone(), "signed_token is required", 0s},
        {UnknownApiException("Integration REST request failed: x").clone(), "Integration REST request failed: x", 0s},
    };
    for (const Case &c : cases) {
        // Starts at zero for each row, so the rows expecting 0s hold whether the function writes a
        // zero or leaves the value alone.
        std::chrono::seconds cooldown{0};
        EXPECT_EQ(InteractiveProvider::failureNote(*c.error, &cooldown), c.note) << c.error->toString().toStdString();
        EXPECT_EQ(cooldown, c.cooldown) << c.error->toString().toStdString();
    }
}

TEST_F(InteractiveHolder, ASecondPressWhileInFlightSendsNothing) {
    auto first = press("m1", "go");
    auto second = press("m1", "go");
    // Done although nothing has been answered yet: the second press returns at once instead of
    // joining the first.
    EXPECT_TRUE(second->done());
    EXPECT_EQ(answers.presses, QStringList{"m1 go"});
    EXPECT_TRUE(holder.isActionPending("m1", "go"));
    EXPECT_FALSE(holder.isActionPending("m1", "other"));
    // The fields are, in order, whether it succeeded, the note's text, the form to open and the
    // error text. This reply has only a form.
    answers.answer.complete(ButtonClickResponse{true, {}, ModalOpenPayload{"f1", {}}, {}});
    ASSERT_TRUE(spinUntil([&] { return first->done(); }));
    EXPECT_EQ(first->value()->token, "f1") << "the form the bot asks for is handed back";
    EXPECT_FALSE(holder.isActionPending("m1", "go"));
}

TEST_F(InteractiveHolder, NotesKeepTheTwoLatestDistinctOnes) {
    answerPress("m1", "go", {true, QStringLiteral("Готово"), {}, QStringLiteral("ignored on ok")});
    EXPECT_EQ(notesOf("m1"), QStringList{"  Готово"}) << "an ok reply's error adds nothing";
    answerPress("m1", "go", {true, QStringLiteral("Готово"), {}, {}});
    EXPECT_EQ(notesOf("m1"), QStringList{"  Готово"}) << "the same note twice in a row is one";
    answerPress("m1", "go", {false, {}, {}, {}});
    EXPECT_EQ(notesOf("m1"), QStringList{"  Готово"}) << "a failed reply without an error text adds nothing";
    answerPress("m1", "go", {false, {}, {}, QStringLiteral("Нельзя")});
    // The third distinct note. With room for two, "Готово" falls out and the two errors stay,
    // oldest first.
    failPress("m1", "go", HttpApiException("HTTP 403", 403));
    EXPECT_EQ(notesOf("m1"), (QStringList{"! Нельзя", "! Нет прав для этого действия."}));
    // Notes belong to their message, so m1's do not show under m2.
    EXPECT_TRUE(notesOf("m2").isEmpty());
}

TEST_F(InteractiveHolder, ARateLimitRestsTheControlOnTheClock) {
    int changes = 0;
    QObject::connect(&holder, &InteractiveProvider::changed, [&] { ++changes; });
    failPress("m1", "go", RateLimitException::tooManyRequests());
    EXPECT_EQ(notesOf("m1"), QStringList{"! Слишком много нажатий, подождите 60с."});
    EXPECT_TRUE(holder.isActionCoolingDown("m1", "go"));
    auto blocked = press("m1", "go");
    // The one press counted is the failed one from failPress; the blocked one never reached the
    // repository.
    EXPECT_EQ(answers.presses.size(), 1) << "a resting control sends nothing";
    // One second short of the 60, so the control must still rest. The next second reaches exactly
    // 60, and there the rest is already over.
    clock.advance(59s);
    pumpEvents();
    EXPECT_TRUE(holder.isActionCoolingDown("m1", "go"));
    // Taken just before the last second, so that a rise can only come from the rest ending and not
    // from the press or its note.
    const int before = changes;
    clock.advance(1s);
    pumpEvents();
    EXPECT_FALSE(holder.isActionCoolingDown("m1", "go"));
    EXPECT_GT(changes, before) << "the views hear the end of the rest";
}

TEST_F(InteractiveHolder, RetiredControlsAndForgettingAMessage) {
    // A 410 retires the whole message, not just the control that was pressed.
    failPress("m1", "go", HttpApiException("HTTP 410", 410));
    EXPECT_TRUE(holder.isMessageStale("m1"));
    // Gives m2 a cooldown and a note, so the two messages have different things to forget and each
    // is cleared by a different event.
    failPress("m2", "go", RateLimitException::tooManyRequests({}, 5000ms));
    bus.emit(InteractiveMessageReplacedEvent("m1", "c1"));
    bus.emit(InteractiveMessageDeletedEvent("m2", "c1"));
    pumpEvents();
    EXPECT_FALSE(holder.isMessageStale("m1"));
    EXPECT_TRUE(notesOf("m1").isEmpty());
    EXPECT_FALSE(holder.isActionCoolingDown("m2", "go"));
    // Covers what the checks above do not name, such as the note of m2.
    EXPECT_TRUE(holder.holdsNothing());
}

TEST_F(InteractiveHolder, AMessageWithoutASpaceNeverReachesTheService) {
    // A space id made only of blanks counts as missing. The press ends by itself with a note, with
    // no answer given.
    Pending<std::optional<ModalOpenPayload>> pending(holder.activateElement(control("go"), messageIn("m1", "  "), std::nullopt));
    pumpEvents();
    EXPECT_TRUE(pending.done());
    EXPECT_TRUE(answers.presses.isEmpty());
    EXPECT_EQ(notesOf("m1"), QStringList{"! Не удалось выполнить действие: нет space_id."});
}

// Deleting a message forgets its pending key but does not cancel the request, so the reply that
// comes later still leaves its note. A sign-out is stricter and drops the reply as well.
TEST_F(InteractiveHolder, DeletingAMessageInFlightDropsItsPendingKeyAtOnce) {
    auto pending = press("m1", "go");
    bus.emit(InteractiveMessageDeletedEvent("m1", "c1"));
    pumpEvents();
    EXPECT_FALSE(holder.isActionPending("m1", "go"));
    answers.answer.complete({true, QStringLiteral("Поздно"), {}, {}});
    ASSERT_TRUE(spinUntil([&] { return pending->done(); }));
    EXPECT_EQ(notesOf("m1"), QStringList{"  Поздно"}) << "the late reply still speaks";
}

TEST_F(InteractiveHolder, SignOutForgetsEverythingAndDropsLateAnswers) {
    // Leaves a retired message and a note behind, so the sign-out has finished state to clear as
    // well as a press in flight.
    failPress("m1", "go", HttpApiException("HTTP 410", 410));
    auto pending = press("m2", "go");
    runTask(holder.resetForSignOut());
    EXPECT_TRUE(holder.holdsNothing());
    answers.answer.complete({true, QStringLiteral("для прежнего"), {}, {}});
    // The press still finishes for its caller; only its effect on the holder is dropped.
    ASSERT_TRUE(spinUntil([&] { return pending->done(); }));
    EXPECT_TRUE(holder.holdsNothing()) << "an answer for the previous reader leaves nothing";
}
