// A bot message's buttons and select in the real timeline, over the real interactive holder, use
// cases, repository and HTTPS client, against a loopback bot endpoint: what a press sends, and what
// the reader sees of a rate limit and of controls the bot retired.
#include "presentation/providers/messages_fixture.h"
#include "core/logging/api_logger.h"
#include "data/datasources/http/integration_http_client.h"
#include "data/repositories/integration_interactive_repository_impl.h"
#include "domain/events/integration_events.h"
#include "domain/use_cases/integration/interactive_use_cases.h"
#include "presentation/providers/interactive_provider.h"
#include "presentation/widgets/botcontent/bot_rich_content.h"
#include "presentation/widgets/botcontent/interactive_blocks_model.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"
#include "support/borrowed.h"
#include "support/fake_http_server.h"
#include "support/test_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using namespace std::chrono_literals;

namespace {

const QString botClickPath = QStringLiteral("/api/v1/integration/button_click");

// Wraps the elements in a single "actions" block. The metadata travels as a JSON string inside the
// message's JSON, so it is serialised here and not nested as an object. Without inSpace the
// space_id key is left out altogether.
QJsonObject interactiveMessage(const QString &id, qint64 index, const QJsonArray &elements, bool inSpace = true) {
    QJsonObject m = messageJson(id, index, "bot1", "c1", "Нужна ваша реакция");
    // The index doubles as the minute, padded to two digits: 2 becomes 09:02. Later messages thus
    // have later times, and an index above 59 would give no valid time.
    m.insert("sent_at", QStringLiteral("2026-01-15T09:%1:00Z").arg(index, 2, 10, QLatin1Char('0')));
    if (inSpace) m.insert("space_id", "s1");
    const QJsonObject metadata{{"version", 1}, {"blocks", QJsonArray{QJsonObject{{"type", "actions"}, {"elements", elements}}}}};
    m.insert("bot_metadata_json", QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)));
    return m;
}

QJsonObject botButton(const char *actionId, const char *text, const char *style = nullptr) {
    // The token is derived from the action id, "approve" giving "sig-approve", so a test can tell
    // from a request's body which button's token was sent.
    QJsonObject button{{"type", "button"}, {"action_id", actionId}, {"text", text}, {"signed_token", QStringLiteral("sig-") + actionId},
                       {"data", "d1"}};
    // Without a style the key is absent, not empty.
    if (style) button.insert("style", style);
    return button;
}

// Builds the chain from the loopback server up to the provider as members, each made from ones
// declared above it: the config needs the server's port, the client needs the config, the
// repository needs the client, and so on. Members are constructed in declaration order, so
// reordering them would hand out objects that do not exist yet.
class InteractiveBlocksView : public MessagesFixture {
protected:
    FakeHttpServer bot;
    ApiConfig botConfig = loopbackConfig(QStringLiteral("ws://127.0.0.1:%1/ws").arg(bot.port()));
    ApiLogger httpLogger{LogLevel::error};
    // The token callback always gives the same value; the Authorization checks expect it after
    // "Bearer ".
    IntegrationHttpClient http{botConfig, [] { return std::optional<QString>("reader-token"); }, httpLogger, clock};
    IntegrationInteractiveRepositoryImpl interactiveRepository{http, httpLogger};
    ClickInteractiveElementUseCase clickUseCase{interactiveRepository};
    SubmitInteractiveModalUseCase submitUseCase{interactiveRepository};
    std::shared_ptr<InteractiveProvider> interactive =
        std::make_shared<InteractiveProvider>(clickUseCase, bus, submitUseCase, clock);
    // Created in SetUp, as it needs the provider that the base fixture's set-up prepares.
    std::unique_ptr<TimelineHarness> harness;
    BotContentKinds botKinds;

    // Fills the history with three messages before the conversation is selected: b1 with three
    // buttons and a select, b2 outside any space, and b3 with a button meant for another user. A
    // failed ASSERT in SetUp makes GoogleTest skip the test's body.
    void SetUp() override {
        MessagesFixture::SetUp();
        history.add(interactiveMessage(
            "b1", 1,
            QJsonArray{botButton("approve", "Одобрить", "primary"), botButton("reject", "Отклонить", "danger"),
                       botButton("later", "Напомнить позже"),
                       QJsonObject{{"type", "select"},
                                   {"action_id", "period"},
                                   {"signed_token", "sig-period"},
                                   {"placeholder", "Срок"},
                                   {"options", QJsonArray{QJsonObject{{"value", "day"}, {"label", "День"}},
                                                          QJsonObject{{"value", "week"}, {"label", "Неделя"}}}}}}));
        history.add(interactiveMessage("b2", 2, QJsonArray{botButton("ping", "Пинг")}, false));
        history.add(interactiveMessage(
            "b3", 3, QJsonArray{QJsonObject{{"type", "button"}, {"action_id", "secret"}, {"text", "Не для вас"},
                                            {"signed_token", "t"}, {"visibility_user_ids", QJsonArray{"someone-else"}}}}));

        harness = std::make_unique<TimelineHarness>(clock, *provider);
        ASSERT_TRUE(interactiveblocks::addKind(botKinds));
        ASSERT_TRUE(botcontent::addKind(botKinds));
        // Both registrations come before showTimeline, so they are in place when the timeline
        // builds its items.
        ServiceLocator::instance().registerSingleton<BotContentKinds>(borrowed(botKinds));
        ServiceLocator::instance().registerSingleton<InteractiveProvider>(interactive);
        provider->setSelectedConversation(conversation("c1"), {});
        pumpEvents();
        ASSERT_TRUE(harness->showTimeline({900, 1000})) << harness->errors().toStdString();
        settle();
    }

    // Delivers what is still queued while the harness exists, then destroys it before the
    // providers, server and clock that the fixture owns.
    void TearDown() override {
        pumpEvents();
        harness.reset();
    }

    // One round may not be enough, since handling events can change the layout and the layout can
    // queue new events. The rounds do not wait for the network; an answer from the server needs
    // spinUntil first.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }

    // Gives nullptr both when the message has no row and when its row has no such view, so callers
    // check the result before using it.
    QQuickItem *blocks(const QString &id) {
        QQuickItem *row = harness->rowOf(id);
        return row ? TimelineHarness::descendantNamed(row, "interactiveBlocks") : nullptr;
    }
    // The controls the reader sees (a control's place holds both kinds, one of them hidden).
    static QList<QQuickItem *> shown(QQuickItem *view, const char *name) {
        QList<QQuickItem *> out;
        for (QQuickItem *item : TimelineHarness::descendantsNamed(view, QString::fromLatin1(name)))
            if (item->isVisible()) out << item;
        return out;
    }
    // Finds a button by the label in its element data, among the visible ones only. A hidden
    // button gives nullptr, just like one that does not exist.
    QQuickItem *button(QQuickItem *view, const QString &text) {
        for (QQuickItem *b : shown(view, "interactiveButton"))
            if (b->property("element").toMap().value("text").toString() == text) return b;
        return nullptr;
    }
    // The first visible select is enough, as no message here has more than one. Once the controls
    // are retired this gives nullptr, which the 410 test relies on.
    QQuickItem *select(QQuickItem *view) {
        const QList<QQuickItem *> selects = shown(view, "interactiveSelect");
        return selects.isEmpty() ? nullptr : selects.first();
    }
    QStringList notesOf(QQuickItem *view) {
        QStringList out;
        for (QQuickItem *t : TimelineHarness::descendantsNamed(view, "interactiveNoteText"))
            if (t->isVisible()) out << t->property("text").toString();
        return out;
    }
    // Presses and waits until the bot's answer is in and shown.
    void pressAndWait(QQuickItem *target) {
        // Counted before the click, so requests from earlier presses do not satisfy the wait.
        const qsizetype before = bot.requests().size();
        harness->click(target);
        // The request count alone would be reached as soon as the server has the request, before
        // its answer is handled. The pending flags alone could still be clear from before the
        // press. The condition therefore asks for both.
        ASSERT_TRUE(spinUntil([&] { return bot.requests().size() > before && !interactive->isActionPending("b1", "approve") &&
                                           !interactive->isActionPending("b1", "period"); }));
        settle();
    }
};

} // namespace

TEST_F(InteractiveBlocksView, APressSendsTheExactBodyWithTheBearerAndShowsTheBotsAnswer) {
    QQuickItem *view = blocks("b1");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    EXPECT_FALSE(TimelineHarness::descendantNamed(harness->rowOf("b1"), "botRichContent")) << "the controls are this view's alone";
    EXPECT_EQ(shown(view, "interactiveButton").size(), 3);
    EXPECT_EQ(select(view)->property("displayText").toString(), "Срок");
    harness->shootBothThemes("interactive_blocks");

    // Holding the answer keeps the request in flight for as long as the checks below need. The
    // order is hold, click, wait until one request is held, look at the pending state, set the
    // answer, and only then release it.
    bot.hold("POST", botClickPath);
    harness->click(button(view, "Одобрить"));
    ASSERT_TRUE(spinUntil([&] { return bot.heldCount() == 1; }));
    settle();
    QQuickItem *approve = button(view, "Одобрить");
    EXPECT_FALSE(approve->isEnabled()) << "no second press while the first is on its way";
    EXPECT_TRUE(TimelineHarness::descendantNamed(approve, "interactiveButtonSpinner")->isVisible());
    EXPECT_TRUE(button(view, "Отклонить")->isEnabled()) << "the other controls stay usable";
    // Pressed again on purpose while disabled; the count of one request further down shows that
    // this press sent nothing.
    harness->click(approve);
    settle();
    harness->shootBothThemes("interactive_blocks_pending");
    // Set before the release, so that the held request is answered with this body.
    bot.routeJson("POST", botClickPath, R"({"ok": true, "ephemeral_text": "Заявка одобрена"})");
    ASSERT_EQ(bot.release("POST", botClickPath), 1);
    ASSERT_TRUE(spinUntil([&] { return !interactive->isActionPending("b1", "approve"); }));
    settle();

    const auto sent = bot.requestsTo(botClickPath);
    ASSERT_EQ(sent.size(), 1) << "the press made while in flight sent nothing";
    EXPECT_EQ(sent.first().header("authorization"), "Bearer reader-token");
    // Compares the raw bytes. QJsonObject keeps its keys sorted, so the order written here does
    // not matter, but an extra, missing or differently typed key would fail the check.
    EXPECT_EQ(sent.first().body, QJsonDocument(QJsonObject{{"space_id", "s1"},
                                                           {"conversation_id", "c1"},
                                                           {"message_id", "b1"},
                                                           {"action_id", "approve"},
                                                           {"data", "d1"},
                                                           {"signed_token", "sig-approve"}})
                                     .toJson(QJsonDocument::Compact));
    EXPECT_EQ(notesOf(view), QStringList{"Заявка одобрена"});
    EXPECT_TRUE(button(view, "Одобрить")->isEnabled());
}

TEST_F(InteractiveBlocksView, AChoiceSendsTheChosenOptionsValue) {
    QQuickItem *view = blocks("b1");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    bot.routeJson("POST", botClickPath, R"({"ok": true})");
    // Picked by an index counted from 0, so 1 stands for the option with value "week" and label
    // "Неделя". The value goes into the request, the label stays on the screen.
    QQuickItem *dropDown = select(view);
    ASSERT_TRUE(dropDown);
    // What the drop-down's list does when the reader picks its second line.
    QMetaObject::invokeMethod(dropDown, "activated", Q_ARG(int, 1));
    ASSERT_TRUE(spinUntil([&] { return bot.requests().size() == 1 && !interactive->isActionPending("b1", "period"); }));
    settle();
    const QJsonObject body = QJsonDocument::fromJson(bot.requests().first().body).object();
    EXPECT_EQ(body.value("action_id"), "period");
    EXPECT_EQ(body.value("selected_value"), "week");
    EXPECT_EQ(select(view)->property("displayText").toString(), "Неделя")
        << "the choice stays shown after the request";
}

// 429: the control rests for the service's wait, with the note, and comes back when it ends.
TEST_F(InteractiveBlocksView, ARateLimitShowsTheCooldownUntilItEnds) {
    QQuickItem *view = blocks("b1");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    // The wait comes from the header, in seconds, and returns in the note as "5с".
    bot.route("POST", botClickPath, {429, {{"Retry-After", "5"}}, ""});
    pressAndWait(button(view, "Одобрить"));
    EXPECT_EQ(notesOf(view), QStringList{"Слишком много нажатий, подождите 5с."});
    EXPECT_FALSE(button(view, "Одобрить")->isEnabled());
    EXPECT_TRUE(button(view, "Отклонить")->isEnabled());
    harness->shootBothThemes("interactive_blocks_cooldown");
    // After 4 of the 5 seconds the button must still rest. One more second lands exactly on the
    // end, so the check also fixes that the button is usable at 5 seconds and not only after them.
    clock.advance(4s);
    settle();
    EXPECT_FALSE(button(view, "Одобрить")->isEnabled());
    clock.advance(1s);
    settle();
    EXPECT_TRUE(button(view, "Одобрить")->isEnabled()) << "usable again when the wait is over";
    // The end of the wait frees the button but does not repeat the refused press.
    EXPECT_EQ(bot.requests().size(), 1);
}

// 410: the bot retired the controls: they go, the note stays; a new version of the message brings
// fresh controls without notes.
TEST_F(InteractiveBlocksView, AGoneAnswerHidesTheControlsUntilTheMessageIsReplaced) {
    QQuickItem *view = blocks("b1");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    bot.route("POST", botClickPath, {410, {}, R"({"error": "expired"})"});
    pressAndWait(button(view, "Одобрить"));
    EXPECT_TRUE(shown(view, "interactiveButton").isEmpty());
    EXPECT_FALSE(select(view));
    EXPECT_EQ(notesOf(view), QStringList{"Действие больше недоступно."});
    harness->shootBothThemes("interactive_blocks_gone");

    // Only the event is sent; the message in the history is the same, so the same three buttons
    // are expected back and the old note must be gone.
    bus.emit(InteractiveMessageReplacedEvent("b1", "c1"));
    settle();
    EXPECT_EQ(shown(view, "interactiveButton").size(), 3);
    EXPECT_TRUE(notesOf(view).isEmpty());
}

TEST_F(InteractiveBlocksView, AMessageOutsideASpaceAndControlsForOthers) {
    QQuickItem *outside = blocks("b2");
    ASSERT_TRUE(outside) << harness->errors().toStdString();
    EXPECT_TRUE(TimelineHarness::descendantNamed(outside, "interactiveNoSpaceNote")->isVisible());
    // Outside a space the button is still drawn, but disabled and with a note saying why. The
    // click below proves that it really sends nothing.
    EXPECT_FALSE(button(outside, "Пинг")->isEnabled());
    harness->click(button(outside, "Пинг"));
    settle();
    EXPECT_TRUE(bot.requests().isEmpty());

    QQuickItem *forOthers = blocks("b3");
    // Either no view or a hidden one without height is accepted. The null check comes first, so
    // the other two are read only when the view exists.
    EXPECT_TRUE(!forOthers || (!forOthers->isVisible() && forOthers->height() == 0)) << "nothing at all, not even a gap";
}

namespace {

const QString botFormPath = QStringLiteral("/api/v1/integration/modal_submit");

// A press of "Напомнить позже" answered with a form: a required date, a required select whose
// default names no option, and a checkbox.
const char *reminderFormReply = R"({"ok": true, "open_modal": {"token": "form-7", "schema": {
    "title": "Напоминание", "submit_label": "Запланировать",
    "fields": [{"id": "when", "label": "Когда", "type": "text", "required": true, "placeholder": "ДД.ММ"},
               {"id": "period", "label": "Повтор", "type": "select", "required": true, "default": "yearly",
                "options": [{"value": "none", "label": "Без повтора"}, {"value": "weekly", "label": "Каждую неделю"}]},
               {"id": "urgent", "label": "Срочно", "type": "checkbox"}]}}})";

// Adds the bot's form to the setup above. A form test answers a button press with a form, fills it
// through the helpers and submits it. Presses and submissions go to the same server, so the tests
// tell them apart by path, with requestsTo.
class InteractiveModalView : public InteractiveBlocksView {
protected:
    // The pop-up's own item (every bot message's view has its dialog; this is b1's).
    QQuickItem *dialog() {
        // The pop-up is found as a QObject under the message's view, and its visible tree is
        // reached through the content item. Taking the parent of that item widens the search to
        // what surrounds the content, such as title and buttons. Any missing step gives nullptr.
        QQuickItem *view = blocks("b1");
        QObject *popup = view ? view->findChild<QObject *>("interactiveModalDialog") : nullptr;
        auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
        return content ? content->parentItem() : nullptr;
    }
    bool dialogShown() {
        QQuickItem *item = dialog();
        return item && item->isVisible();
    }
    // The shown control of that name (each field's place holds every kind, the others hidden).
    QQuickItem *inDialog(const char *name) {
        // A control that is hidden and one that is absent both give nullptr, so a check that this
        // returns nothing means that the reader does not see it.
        QQuickItem *item = dialog();
        if (!item) return nullptr;
        for (QQuickItem *found : TimelineHarness::descendantsNamed(item, QString::fromLatin1(name)))
            if (found->isVisible()) return found;
        return nullptr;
    }
    QStringList shownTexts(const char *name) {
        QStringList out;
        // Labels without text are left out, so an error label that is visible but empty counts as
        // no error.
        for (QQuickItem *t : TimelineHarness::descendantsNamed(dialog(), QString::fromLatin1(name)))
            if (t->isVisible() && !t->property("text").toString().isEmpty()) out << t->property("text").toString();
        return out;
    }
    void openReminderForm() {
        // The answer must be in place before the press, since the server replies as soon as the
        // request arrives.
        bot.routeJson("POST", botClickPath, reminderFormReply);
        QQuickItem *view = blocks("b1");
        ASSERT_TRUE(view) << harness->errors().toStdString();
        pressAndWait(button(view, "Напомнить позже"));
        // pressAndWait watches the pending state of "approve" and "period", not of this button, so
        // the answer may still be on its way here. The dialog itself is what to wait for.
        ASSERT_TRUE(spinUntil([&] { settle(); return dialogShown(); }));
    }
    // Text fields carry their error in a property, other kinds show it in a label of their own.
    // The result lists the text fields' errors first, whatever the order of the fields in the
    // form.
    QStringList fieldErrorsShown() {
        QStringList out;
        for (QQuickItem *holder : TimelineHarness::descendantsNamed(dialog(), "modalTextField"))
            if (holder->isVisible() && !holder->property("errorText").toString().isEmpty())
                out << holder->property("errorText").toString();
        return out + shownTexts("modalFieldError");
    }
    // sentBefore is the number of submissions the server already has: 0 for the first, 1 for the
    // second. Waiting for a higher count keeps an earlier submission from ending the wait. After
    // that the spinner must be gone, which also holds when the dialog has closed.
    void submitAndWait(qsizetype sentBefore) {
        harness->click(inDialog("interactiveModalSubmit"));
        ASSERT_TRUE(spinUntil([&] { return bot.requestsTo(botFormPath).size() > sentBefore; }));
        ASSERT_TRUE(spinUntil([&] { settle(); return !inDialog("interactiveModalSpinner") ||
                                                    !inDialog("interactiveModalSpinner")->isVisible(); }));
        settle();
    }
};

} // namespace

// A press opens the bot's form; required fields hold it back, the bot's refusal of a value shows
// under that field with the form kept as entered, and an accepted submission closes it.
TEST_F(InteractiveModalView, TheBotsFormValidatesShowsRefusalsAndClosesWhenAccepted) {
    openReminderForm();
    EXPECT_EQ(inDialog("interactiveModalTitle")->property("text").toString(), "Напоминание");
    harness->shootBothThemes("interactive_modal");

    // Submitted untouched: the date is empty and the select's default "yearly" is neither "none"
    // nor "weekly", so both required fields must complain and nothing may be sent.
    harness->click(inDialog("interactiveModalSubmit"));
    settle();
    EXPECT_EQ(fieldErrorsShown(), (QStringList{"Заполните поле", "Выберите значение"}))
        << "a default naming no option counts as no choice";
    EXPECT_TRUE(bot.requestsTo(botFormPath).isEmpty());

    // No such day exists, yet the form lets it through: the refusal has to come from the bot,
    // which names the field by its id "when".
    ASSERT_TRUE(harness->typeInto("modalTextField", "31.02"));
    QMetaObject::invokeMethod(inDialog("modalSelect"), "activated", Q_ARG(int, 1));
    settle();
    EXPECT_TRUE(fieldErrorsShown().isEmpty());

    bot.routeJson("POST", botFormPath, R"({"ok": false, "error": "Проверьте поля формы", "errors": {"when": "Такой даты нет"}})");
    submitAndWait(0);
    EXPECT_TRUE(dialogShown()) << "a refused form stays open";
    EXPECT_EQ(fieldErrorsShown(), QStringList{"Такой даты нет"});
    EXPECT_EQ(shownTexts("interactiveModalError"), QStringList{"Проверьте поля формы"});
    harness->shootBothThemes("interactive_modal_refused");
    const auto first = bot.requestsTo(botFormPath);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().header("authorization"), "Bearer reader-token");
    // Compared as objects, so the order of keys does not matter. The checkbox was never touched
    // and is still sent, as false, and the token is the one that came with the form.
    EXPECT_EQ(QJsonDocument::fromJson(first.first().body).object(),
              QJsonDocument::fromJson(R"({"token": "form-7", "values": {"when": "31.02", "urgent": false, "period": "weekly"}})")
                  .object());

    QQuickItem *when = inDialog("modalTextField");
    // Emptied first, so that the new date does not mix with the refused one still in the field.
    when->property("field").value<QQuickItem *>()->setProperty("text", QString());
    ASSERT_TRUE(harness->typeInto("modalTextField", "01.03"));
    bot.routeJson("POST", botFormPath, R"({"ok": true, "ephemeral_text": "Напомню 1 марта"})");
    submitAndWait(1);
    ASSERT_TRUE(spinUntil([&] { settle(); return !dialogShown(); })) << "accepted: the form closes";
    EXPECT_EQ(QJsonDocument::fromJson(bot.requestsTo(botFormPath).last().body).object().value("values").toObject().value("when"),
              "01.03");
    EXPECT_EQ(notesOf(blocks("b1")).last(), "Напомню 1 марта");
}

// While the submission is on its way neither action reacts; a failed request leaves the form usable
// with what was entered and says why.
TEST_F(InteractiveModalView, ASubmissionInFlightLocksTheFormAndAFailureReopensIt) {
    openReminderForm();
    ASSERT_TRUE(harness->typeInto("modalTextField", "01.03"));
    // Index 0 is the option "none". Both required fields now have a value, so the submission is
    // not stopped by the form's own checks.
    QMetaObject::invokeMethod(inDialog("modalSelect"), "activated", Q_ARG(int, 0));
    bot.hold("POST", botFormPath);
    harness->click(inDialog("interactiveModalSubmit"));
    ASSERT_TRUE(spinUntil([&] { return bot.heldCount() == 1; }));
    settle();
    EXPECT_TRUE(inDialog("interactiveModalSpinner")->isVisible());
    EXPECT_FALSE(inDialog("interactiveModalSubmit")->isEnabled());
    EXPECT_FALSE(inDialog("interactiveModalCancel")->isEnabled());
    // Both actions are tried while the answer is held: the submit must not send a second request,
    // and the cancel must not close the form.
    harness->click(inDialog("interactiveModalSubmit"));
    harness->click(inDialog("interactiveModalCancel"));
    settle();
    EXPECT_TRUE(dialogShown());

    // As with the button press, the answer is set first and the held request released after it.
    bot.route("POST", botFormPath, {503, {}, ""});
    ASSERT_EQ(bot.release("POST", botFormPath), 1);
    // The submit button becoming usable again marks the point where the failure has been handled;
    // the checks below depend on that.
    ASSERT_TRUE(spinUntil([&] { settle(); return inDialog("interactiveModalSubmit")->isEnabled(); }));
    EXPECT_EQ(bot.requestsTo(botFormPath).size(), 1) << "the presses while in flight sent nothing";
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(shownTexts("interactiveModalError"), QStringList{"Сервис временно недоступен."});
    EXPECT_EQ(inDialog("modalTextField")->property("text").toString(), "01.03");
    // The reason is shown twice, in the form and as a note under the message, so it can still be
    // read once the form is closed.
    EXPECT_EQ(notesOf(blocks("b1")).last(), "Сервис временно недоступен.");

    harness->click(inDialog("interactiveModalCancel"));
    ASSERT_TRUE(spinUntil([&] { settle(); return !dialogShown(); }));
    EXPECT_EQ(bot.requestsTo(botFormPath).size(), 1) << "closing sends nothing";
}

TEST_F(InteractiveModalView, AFormThatCannotBeReadSaysItIsOutOfDate) {
    // The only field has the type "date", unlike the text, select and checkbox of the form above.
    // The dialog still opens, but with a fixed title in place of the form's own "Старая", and with
    // closing as the one thing left to do.
    bot.routeJson("POST", botClickPath, R"({"ok": true, "open_modal": {"token": "form-8", "schema": {"title": "Старая",
        "fields": [{"id": "d", "label": "Дата", "type": "date"}]}}})");
    pressAndWait(button(blocks("b1"), "Напомнить позже"));
    ASSERT_TRUE(spinUntil([&] { settle(); return dialogShown(); }));
    EXPECT_EQ(inDialog("interactiveModalTitle")->property("text").toString(), "Форма устарела");
    EXPECT_TRUE(inDialog("interactiveModalOutdated")->isVisible());
    // inDialog finds visible controls only, so a hidden submit button passes as well as a missing
    // one.
    EXPECT_FALSE(inDialog("interactiveModalSubmit")) << "nothing to submit";
    EXPECT_EQ(inDialog("interactiveModalCancel")->property("text").toString(), "Закрыть");
    harness->click(inDialog("interactiveModalCancel"));
    ASSERT_TRUE(spinUntil([&] { settle(); return !dialogShown(); }));
    EXPECT_TRUE(bot.requestsTo(botFormPath).isEmpty());
}
