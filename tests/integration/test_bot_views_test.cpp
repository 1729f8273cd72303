// The devservice's test bot as a member meets it in the composed client with the real main screen:
// "/testbot" has the bot post its messages with its token; a press reaches the bot's HTTPS side with
// the exact body; the bot's form opens, the bot's refusal of a value shows under that field, and a
// good value is taken and closes the form. The bot's answers to slow down and that a request is
// closed show as their notes and act on the controls; the run of its agent shows live as the bot
// edits the run's message.
#include "composed_app.h"
#include "devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "families/message_store.h"
#include "families/test_bot.h"

#include "presentation/providers/auth_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/services/snack_bar_service.h"
#include "support/qml_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::devservice;
using namespace vintorra::testing;

namespace {

// Drives a signed-in client in a QML window against a devservice running in the same test, and
// checks both ends: what the screen shows and which bodies reached the bot. SetUp starts the
// service, makes the owner and space, then openClient signs in and waits for the channel. Input
// goes in as clicks and keys; the screen is read back by item name through allNamed. Since the
// answers arrive asynchronously, the waiting helpers poll with spinUntil and settle the window on
// each round. Tests move time by advancing the clock that the service was built with.
class TestBotViewsTest : public ::testing::Test, public ComposedApp {
protected:
    // Built on the clock the tests advance, so the bot's planned steps fall due when a test moves
    // it.
    DevService service{clock};
    // Empty until openClient fills it, and replaced when a test opens a second client.
    std::unique_ptr<QmlHarness> harness;
    // Not owned: points at the user object the service returned by reference, so it is good only
    // while the service lives.
    DevUser *owner = nullptr;
    QString space;
    QString channel;

    // The service must listen before the client starts, because openClient needs its URL. The
    // space and channel must be known too, since openClient waits for exactly these to be
    // selected. A fatal failure in here keeps the test body from running.
    void SetUp() override {
        locator.reset();
        ASSERT_TRUE(service.listen());
        owner = &newVerifiedUser(service, "owner");
        space = shareASpace(service, owner->id, {}, QStringLiteral("Сборка"));
        // Asks the store as the owner, narrowed to the new space, and takes the first conversation
        // listed as the channel for the test.
        channel = service.stores()
                      .get<ConversationStore>()
                      .list(owner->id, {{"space_id", space}})
                      .payload.value("conversations")
                      .toArray()
                      .first()["conversation_id"]
                      .toString();
        openClient();
    }

    // The composed client signed in as the owner, on the space's channel.
    void openClient() {
        // Nothing here picks the space or the channel: the client selects them itself and the
        // helper waits for it. The space is awaited before the pages are shown, the channel after.
        // A failed ASSERT leaves just this helper, so a caller in a test body carries on past it.
        ASSERT_TRUE(startSignedIn(service.wsUrl().toString(), "owner@example.org", "password1"));
        ASSERT_TRUE(spinUntil([&] { return locator.get<SpacesProvider>().selectedSpaceId() == space; }));
        ASSERT_TRUE(showApplicationPages(harness)) << harness->errors().toStdString();
        harness->settle();
        ASSERT_TRUE(spinUntil([&] { return locator.get<ConversationsProvider>().selectedConversationId() == channel; }));
    }

    void TearDown() override {
        // The window goes before the app whose pages it shows. A harness already reset is fine
        // here, as resetting an empty unique_ptr does nothing.
        harness.reset();
        endApp();
    }

    AuthProvider &auth() { return locator.get<AuthProvider>(); }

    // Types without sending; the caller presses Return. The text is sent byte by byte from its
    // UTF-8 form, so it has to be ASCII, as "/testbot" is: a Cyrillic letter would arrive as two
    // wrong keys.
    void typeInComposer(const QString &text) {
        QQuickItem *field = harness->find("composerSlot")->findChild<QQuickItem *>("composerField");
        ASSERT_TRUE(field);
        harness->click(field);
        field->forceActiveFocus();
        harness->settle();
        for (const char c : text.toStdString()) QTest::keyClick(harness->window(), c);
        harness->settle();
    }

    // Walks the visual tree breadth first, starting with the given item itself, which must not be
    // null. Matches nearer the root come first. isVisible is also false when an ancestor is
    // hidden, so items inside a hidden parent are left out.
    static QList<QQuickItem *> allNamed(QQuickItem *in, const QString &name) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> items{in};
        // Goes by index because the list grows inside the loop; iterators would not survive the
        // append.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == name && items.at(i)->isVisible()) found << items.at(i);
            items += items.at(i)->childItems();
        }
        return found;
    }
    // Finds a button by the text in its element data, and gives null when no visible one matches.
    // With equal texts the first found wins.
    QQuickItem *shownButton(const QString &text) {
        for (QQuickItem *b : allNamed(harness->window()->contentItem(), "interactiveButton"))
            if (b->property("element").toMap().value("text").toString() == text) return b;
        return nullptr;
    }
    // Looks the button up afresh on each round, as its row may not exist yet. The result of the
    // wait is not reported separately: a timeout comes back as null, which callers must check.
    QQuickItem *waitForButton(const QString &text) {
        QQuickItem *found = nullptr;
        spinUntil([&] {
            harness->settle();
            found = shownButton(text);
            return found != nullptr;
        });
        return found;
    }
    QStringList notesShown() {
        QStringList out;
        for (QQuickItem *t : allNamed(harness->window()->contentItem(), "interactiveNoteText")) out << t->property("text").toString();
        return out;
    }
    // Matches a whole note, not a part of it. Notes stay on screen, so waiting for a text that is
    // already shown succeeds at once and proves nothing about a later press.
    bool noteShows(const QString &text) {
        return spinUntil([&] {
            harness->settle();
            return notesShown().contains(text);
        });
    }
    // Null both when the dialog is missing and when it holds no visible item of that name.
    QQuickItem *inForm(const char *name) {
        QQuickItem *dialog = harness->find("interactiveModalDialog");
        if (!dialog) return nullptr;
        const QList<QQuickItem *> found = allNamed(dialog, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }
    bool formShown() { return harness->isShown("interactiveModalDialog"); }
    // The text field of the form labelled so.
    QQuickItem *formField(const QString &label) {
        // The dialog has to exist already, since it goes straight to allNamed, which reads it
        // without a null check.
        QQuickItem *dialog = harness->find("interactiveModalDialog");
        for (QQuickItem *holder : allNamed(dialog, "modalTextField"))
            if (holder->property("label").toString() == label) return holder;
        return nullptr;
    }
    // Replaces the content instead of adding to it: a field holding "31.02" ends up as "28.02",
    // not both. The label may be Cyrillic, being merely compared, but the text is sent as Latin-1
    // keys and must fit that.
    void typeIntoFormField(const QString &label, const QString &text) {
        QQuickItem *holder = formField(label);
        ASSERT_TRUE(holder) << label.toStdString();
        // The labelled item is a holder; the input that takes focus and keys is the one in its
        // field property.
        auto *field = holder->property("field").value<QQuickItem *>();
        field->setProperty("text", QString());
        harness->click(field);
        field->forceActiveFocus();
        for (const QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    // A pointer that can be null, unlike the references get returns, so tests assert it before
    // first use.
    TestBot *bot() { return service.stores().find<TestBot>(); }

    // "/testbot" in the channel, and its controls on screen.
    void startBot() {
        typeInComposer("/testbot");
        harness->key(Qt::Key_Return);
        auto &notices = locator.get<SnackBarService>();
        ASSERT_TRUE(spinUntil([&] { return notices.text() == "Тестовый бот запущен"; })) << notices.text().toStdString();
        ASSERT_TRUE(waitForButton("Одобрить")) << "the bot's message with its controls shows";
        ASSERT_TRUE(bot());
    }
    // The line of the agent run's chip on screen, or none when no chip shows.
    std::optional<QVariantMap> runShown() {
        const QList<QQuickItem *> chips = allNamed(harness->window()->contentItem(), "agentRunChip");
        if (chips.isEmpty()) return std::nullopt;
        return chips.first()->property("run").toMap();
    }
    // Waits for an exact line, and treats a missing chip as not there yet.
    bool runShows(const QString &line) {
        return spinUntil([&] {
            harness->settle();
            const std::optional<QVariantMap> run = runShown();
            return run && run->value("line").toString() == line;
        });
    }
    // Reads the state at this instant without waiting, so call it once runShows has found the
    // chip. No chip, or a chip without its activity item, counts as not animating.
    bool chipAnimates() {
        const QList<QQuickItem *> chips = allNamed(harness->window()->contentItem(), "agentRunChip");
        QObject *activity = chips.isEmpty() ? nullptr : chips.first()->findChild<QObject *>("agentRunActivity");
        return activity && activity->property("running").toBool();
    }
    // Looks for a part of a body's text and does not wait; wrap it in spinUntil when the text is
    // still on its way.
    bool bodyShows(const QString &text) {
        for (QQuickItem *t : allNamed(harness->window()->contentItem(), "bodyText"))
            if (t->property("text").toString().contains(text)) return true;
        return false;
    }
    // Lets the bot take its next step, once it has planned it.
    void nextRunStep() {
        // The plan must come before the advance: a step planned after the clock has moved would
        // not be covered by that move. One call therefore lets one planned step through.
        ASSERT_TRUE(spinUntil([&] { return bot()->runStepPlanned(); })) << "the bot plans the run's next step";
        clock.advance(TestBot::agentStep);
    }
    // Counts what reached the bot, not what was clicked on screen, which lets a test show that a
    // click sent nothing. Each matching body adds 1, the others 0.
    int clicksOf(const char *actionId) {
        int count = 0;
        for (const QByteArray &body : bot()->clicks())
            count += QJsonDocument::fromJson(body).object().value("action_id").toString() == QLatin1String(actionId);
        return count;
    }
};

} // namespace

TEST_F(TestBotViewsTest, TheBotsMessagePressAndFormWorkEndToEnd) {
    typeInComposer("/testbot");
    harness->key(Qt::Key_Return);
    auto &notices = locator.get<SnackBarService>();
    ASSERT_TRUE(spinUntil([&] { return notices.text() == "Тестовый бот запущен"; })) << notices.text().toStdString();

    QQuickItem *approve = waitForButton("Одобрить");
    ASSERT_TRUE(approve) << "the bot's message with its controls shows";
    EXPECT_TRUE(shownButton("Заполнить форму"));
    // Waited for on its own, because the controls being on screen does not mean the rich message
    // has arrived.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !allNamed(harness->window()->contentItem(), "botRichContent").isEmpty();
    })) << "the rich message shows too";
    harness->saveForReview("test_bot_messages");

    ASSERT_TRUE(bot());
    harness->click(approve);
    ASSERT_TRUE(noteShows("Заявка одобрена"));
    ASSERT_EQ(bot()->clicks().size(), 1);
    // The message id is not known to the test beforehand, so it is taken from the press itself.
    // That makes the comparison below say nothing about this one value, hence the separate check
    // that it is not empty.
    const QJsonObject pressed = QJsonDocument::fromJson(bot()->clicks().first()).object();
    // QJsonObject keeps its keys sorted, so the order they are written in here does not matter for
    // the byte comparison.
    EXPECT_EQ(bot()->clicks().first(),
              QJsonDocument(QJsonObject{{"space_id", space},
                                        {"conversation_id", channel},
                                        {"message_id", pressed.value("message_id")},
                                        {"action_id", "approve"},
                                        {"data", "testbot"},
                                        {"signed_token", "testbot.approve"}})
                  .toJson(QJsonDocument::Compact))
        << "the exact body, byte for byte";
    EXPECT_FALSE(pressed.value("message_id").toString().isEmpty());

    harness->click(shownButton("Заполнить форму"));
    ASSERT_TRUE(spinUntil([&] { harness->settle(); return formShown(); })) << "the bot's form opens";
    typeIntoFormField("Название", "Release");
    // Well formed as day and month, yet February has no 31st, so the value gets as far as the bot
    // and is refused there.
    typeIntoFormField("Срок (ДД.ММ)", "31.02");
    // Calls the select's activated with index 1 in place of clicking through its list; the
    // submission checked below carries "ops" as the team.
    QMetaObject::invokeMethod(inForm("modalSelect"), "activated", Q_ARG(int, 1));
    harness->settle();
    harness->saveForReview("test_bot_form");
    harness->click(inForm("interactiveModalSubmit"));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        // The field is looked up anew on each round, and its error must be non-empty before the
        // exact text is compared.
        return formField("Срок (ДД.ММ)") && !formField("Срок (ДД.ММ)")->property("errorText").toString().isEmpty();
    })) << "the bot's refusal of the date shows under its field";
    EXPECT_EQ(formField("Срок (ДД.ММ)")->property("errorText").toString(), "Такой даты нет: нужен день и месяц, например 31.12");
    EXPECT_TRUE(formShown()) << "a refused form stays open";
    EXPECT_EQ(formField("Название")->property("text").toString(), "Release") << "with what was entered";
    harness->saveForReview("test_bot_form_refused");
    ASSERT_EQ(bot()->submissions().size(), 1);
    const QJsonObject first = QJsonDocument::fromJson(bot()->submissions().first()).object();
    // Compared as objects, so key order is free. The urgent switch was never touched and is still
    // sent, as false.
    EXPECT_EQ(first.value("values").toObject(),
              QJsonDocument::fromJson(R"({"title": "Release", "due": "31.02", "urgent": false, "team": "ops"})").object());

    // Only the date is typed again; the title is still in the form, as the note with "Release"
    // confirms.
    typeIntoFormField("Срок (ДД.ММ)", "28.02");
    harness->click(inForm("interactiveModalSubmit"));
    ASSERT_TRUE(spinUntil([&] { harness->settle(); return !formShown(); })) << "a good value is taken and the form closes";
    EXPECT_TRUE(noteShows("Задача создана: Release"));
    ASSERT_EQ(bot()->submissions().size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(bot()->submissions().last()).object().value("token"), first.value("token"))
        << "the same form's token goes with every submission";
}

// Follows one run through three working states to its end. The first shows without moving the
// clock; each later one takes one nextRunStep, so two steps in the loop and a third that ends the
// run.
TEST_F(TestBotViewsTest, TheAgentRunShowsEachStateTheBotEditsInUntilItEnds) {
    startBot();
    ASSERT_TRUE(runShows("Собираю контекст")) << "the run's message shows its first state";
    EXPECT_TRUE(runShown()->value("active").toBool());
    EXPECT_TRUE(chipAnimates()) << "an active run's chip animates";
    harness->saveForReview("test_bot_agent_run");

    for (const char *line : {"Запускаю проверки", "Готовлю отчёт"}) {
        nextRunStep();
        ASSERT_TRUE(runShows(QString::fromUtf8(line))) << line;
        EXPECT_TRUE(chipAnimates()) << "a working run keeps moving";
    }

    nextRunStep();
    // Both conditions are polled together, because the chip being gone does not by itself show
    // that the closing text is there.
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !runShown() && bodyShows("Проверка завершена: ошибок нет");
    })) << "the ended run leaves its message saying how it ended, with no chip";
    // Checked after the new text is on screen, so the old text still being there would mean a
    // second message was added.
    EXPECT_FALSE(bodyShows("Агент проверяет сборку")) << "one message, edited in place";
    EXPECT_FALSE(bot()->runStepPlanned()) << "an ended run takes no further step";
    harness->saveForReview("test_bot_agent_run_ended");
}

TEST_F(TestBotViewsTest, TooManyPressesRestTheControlAndAClosedRequestRetiresItsControls) {
    startBot();
    harness->click(shownButton("Слишком часто"));
    ASSERT_TRUE(noteShows("Слишком много нажатий, подождите 30с."));
    EXPECT_FALSE(shownButton("Слишком часто")->isEnabled()) << "the control rests for the wait the bot gave";
    EXPECT_TRUE(shownButton("Одобрить")->isEnabled()) << "the other controls do not";
    // Clicks the resting button on purpose: the count stays at 1, from the first press.
    harness->click(shownButton("Слишком часто"));
    EXPECT_EQ(clicksOf("slow"), 1) << "a resting control sends nothing";
    harness->saveForReview("test_bot_rate_limited");

    // Matches the 30 seconds named in the note, passed on the clock instead of in real time.
    clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return shownButton("Слишком часто") && shownButton("Слишком часто")->isEnabled();
    })) << "usable again once the wait is over";

    // The closing asks first; cancelling sends nothing.
    harness->click(shownButton("Закрыть заявку"));
    ASSERT_TRUE(harness->showsSoon("interactiveConfirmDialog")) << "the bot's question before closing shows";
    QQuickItem *accept = harness->find("interactiveConfirmAccept");
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->property("text").toString(), "Закрыть");
    harness->saveForReview("test_bot_confirm");
    harness->click("interactiveConfirmCancel");
    // The dialog must be gone before the next press, or the later showsSoon could be satisfied by
    // this same dialog.
    ASSERT_TRUE(spinUntil([&] { harness->settle(); return !harness->isShown("interactiveConfirmDialog"); }));
    EXPECT_EQ(clicksOf("retire"), 0);

    harness->click(shownButton("Закрыть заявку"));
    ASSERT_TRUE(harness->showsSoon("interactiveConfirmDialog"));
    harness->click("interactiveConfirmAccept");
    ASSERT_TRUE(noteShows("Действие больше недоступно."));
    EXPECT_EQ(clicksOf("retire"), 1);
    ASSERT_TRUE(spinUntil([&] {
        harness->settle();
        return !shownButton("Одобрить") && !shownButton("Закрыть заявку") && !shownButton("Слишком часто");
    })) << "a closed request hides its controls";
    // The whole list is compared in order, which also shows that the first note outlived its wait
    // and that no other note appeared.
    EXPECT_EQ(notesShown(), QStringList({"Слишком много нажатий, подождите 30с.", "Действие больше недоступно."}))
        << "the notes stay under the message";
    harness->saveForReview("test_bot_retired");
}

// Ends the first client but keeps the service running, has the bot post, then opens a second
// client on the same channel. The press at the end shows that controls built from loaded history
// work like those that arrived live.
TEST_F(TestBotViewsTest, ControlsOfMessagesThatCameWithTheHistoryAskAndPress) {
    // The bot posts while the member is away, so its rows are made as the channel's history loads.
    harness.reset();
    endApp();
    const auto &messages = service.stores().get<MessageStore>();
    // Taken before the bot starts, so the wait below counts just the new messages, whatever the
    // channel already held.
    const qsizetype before = messages.countIn(channel);
    ASSERT_TRUE(bot());
    // Starts the bot directly, as no client is there to send "/testbot"; the returned text is the
    // notice the other tests see on screen.
    EXPECT_EQ(bot()->start(owner->id, channel), "Тестовый бот запущен");
    // All three messages must be stored before the client opens, or a late one could arrive live
    // instead of with the history.
    ASSERT_TRUE(spinUntil([&] { return messages.countIn(channel) == before + 3; }));
    adapter = std::make_shared<InMemoryStorageAdapter>();  // nothing kept: the member signs in again
    openClient();

    QQuickItem *retire = waitForButton("Закрыть заявку");
    ASSERT_TRUE(retire);
    harness->click(retire);
    ASSERT_TRUE(harness->showsSoon("interactiveConfirmDialog")) << "the bot's question shows for a row of the history";
    harness->click("interactiveConfirmAccept");
    ASSERT_TRUE(noteShows("Действие больше недоступно."));
    EXPECT_EQ(clicksOf("retire"), 1);
}
