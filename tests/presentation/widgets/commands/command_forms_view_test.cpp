/*
 * Drives the poll and reminder command forms, and the notices for private slash-command answers
 * and failed votes, through rendered QML windows. The form tests open a form by its trigger, click
 * and type by object name, then read the request that reached the scripted client. The notice
 * tests emit events on a bus and read what the snack bar shows. Both run on manual clocks, so
 * delays pass only when a test advances them. After an action, the pending events must be pumped
 * and the harness settled before the result is read.
 */
#include "domain/entities/meme_attachment.h"
#include "domain/events/integration_events.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/commands/ephemeral_command_listener_state.h"
#include "presentation/widgets/commands/remind_command_form_model.h"
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include "presentation/widgets/composer/message_input_view_fixture.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The composer with its command forms, over a real message list and a scripted service, in the
// offscreen harness; the forms are driven with clicks and typed keys.
class CommandFormsView : public MessageInputView {
protected:
    void SetUp() override {
        // The base set-up runs first, and the scripted search reply and the bus registration are
        // then added on top of it.
        MessageInputView::SetUp();
        // The member search names people with their display names, which the reminder form shows.
        client.replyWith("message.search_mentions",
                         QJsonObject{{"targets", QJsonArray{QJsonObject{{"type", "user"}, {"id", "u7"}, {"name", "opal"},
                                                                        {"display_name", "Opal Smith"}},
                                                            QJsonObject{{"type", "tag"}, {"id", "t1"}, {"name", "ops"}}}}});
        // The empty deleter matters: the bus is not allocated for this pointer, so letting the
        // shared pointer delete it would destroy it twice.
        ServiceLocator::instance().registerSingleton<EventBus>(std::shared_ptr<EventBus>(&bus, [](EventBus *) {}));
    }

    QQuickItem *input() const { return harness->find("input"); }
    QObject *popup() const { return input()->findChild<QObject *>("commandFormPopup"); }
    // Either property counts as open, so a pop-up still on its way out is not taken for closed; a
    // test that expects it closed needs both to be false.
    bool popupOpen() const { return popup()->property("opened").toBool() || popup()->property("visible").toBool(); }
    void openForm(const QString &trigger) {
        // The trigger is wrapped in a QVariant because an untyped parameter of a QML function
        // appears as one to invokeMethod, which matches arguments by type.
        QMetaObject::invokeMethod(input(), "openBuiltInCommandForm", Q_ARG(QVariant, QVariant(trigger)));
        harness->settle();
    }
    // The text field of a labelled field (by its key), or the item itself.
    QQuickItem *fieldOf(const QString &key) const {
        QQuickItem *item = harness->find(key);
        if (!item) return nullptr;
        // A missing "field" property gives an invalid variant, the cast then yields null, and the
        // item itself is returned below.
        if (auto *field = qvariant_cast<QQuickItem *>(item->property("field"))) return field;
        return item;
    }
    // Replaces the whole content of a field, unlike typeInComposer, which adds to what is there.
    // The assertion ends only this helper, not the calling test, when the field is missing.
    void typeInto(const QString &key, const QString &text) {
        QQuickItem *field = fieldOf(key);
        ASSERT_TRUE(field) << key.toStdString();
        harness->click(field);
        // Ctrl+A and Backspace empty the field first, so a default such as the "30" of the amount,
        // or an earlier wrong value, does not stay in front of the new text.
        QTest::keyClick(harness->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(harness->window(), Qt::Key_Backspace);
        // Each character goes out as a Latin-1 key, and toLatin1 gives 0 for anything outside that
        // range, so Cyrillic text cannot be typed this way.
        for (QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    void typeInComposer(const QString &text) {
        harness->click(harness->find("composerField"));
        for (QChar c : text) QTest::keyClick(harness->window(), c.toLatin1());
        harness->settle();
    }
    // Reads the latest send only and gives an empty string when there was none, so tests check the
    // number of sends separately.
    QString sentText() const {
        const auto sent = payloadsOf("message.send");
        return sent.isEmpty() ? QString() : sent.last().value("text").toString();
    }
    // Saves one picture per theme under the given name, for instance "poll-form-1280-light" and
    // "poll-form-1280-dark".
    void review(const QString &name) {
        auto &theme = getIt<AppTheme>();
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme.setThemeMode(mode);
            theme.settle();
            harness->settle();
            harness->saveForReview(name + (mode == ThemeMode::Light ? "-light" : "-dark"));
        }
        // The loop ends in the dark theme, so the light one is put back for the steps that follow
        // in the same test.
        theme.setThemeMode(ThemeMode::Light);
        theme.settle();
        harness->settle();
    }
};

} // namespace

// A wide window shows the form as a dialog of at most 520 in the middle; the poll's command goes out
// as a message of the conversation and the "/poll" typed in the field goes.
TEST_F(CommandFormsView, ThePollFormSendsItsCommandThroughTheComposer) {
    ASSERT_TRUE(show(QSize(1280, 900)));
    typeInComposer("/poll");
    openForm("/poll");
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(harness->property("command-form-title", "text").toString(), "Создать опрос");
    EXPECT_FALSE(harness->isShown("command-form-grab-bar")) << "a dialog has no grab bar";
    EXPECT_FALSE(harness->isShown("command-attachment-warning"));
    EXPECT_DOUBLE_EQ(popup()->property("width").toDouble(), 520);
    // Centred means equal margins: (1280 - 520) / 2 leaves 380 on each side.
    EXPECT_DOUBLE_EQ(popup()->property("x").toDouble(), (1280 - 520) / 2.0);

    // Nothing is filled in yet, and the question is the first thing the form complains about,
    // before the missing options.
    harness->click("command-form-submit");
    EXPECT_EQ(harness->property("command-form-error", "text").toString(), "Введите вопрос");
    // The blanks around the question are deliberate: they must be gone from the command checked at
    // the end.
    typeInto("poll-question-field", "  Where do we meet? ");
    EXPECT_FALSE(harness->isShown("command-form-error")) << "typing clears the error";
    // With "Here" alone, one of the two starting options is still empty, so the form now gets past
    // the question and stops at the options.
    typeInto("poll-option-field-0", "Here");
    harness->click("command-form-submit");
    EXPECT_EQ(harness->property("command-form-error", "text").toString(), "Добавьте минимум 2 варианта");
    harness->click("poll-add-option");
    ASSERT_TRUE(harness->find("poll-option-field-2"));
    // Object names count from 0 while labels count from 1, so the field with index 2 is labelled
    // 3.
    EXPECT_EQ(harness->property("poll-option-field-2", "label").toString(), "Вариант 3");
    // The quotes inside this option test the escaping, since the command itself puts each argument
    // in quotes.
    typeInto("poll-option-field-2", "There \"now\"");
    review("poll-form-1280");

    // The empty second option goes; the third moves up and is renumbered.
    harness->click("poll-remove-option-1");
    EXPECT_EQ(harness->property("poll-option-field-1", "text").toString(), "There \"now\"");
    EXPECT_EQ(harness->property("poll-option-field-1", "label").toString(), "Вариант 2");
    EXPECT_FALSE(harness->find("poll-remove-option-1")->isEnabled()) << "two options are the least";
    harness->click("command-form-submit");
    pumpEvents();
    harness->settle();
    // Exactly one send also proves that the two refused submits above sent nothing.
    ASSERT_EQ(client.count("message.send"), 1);
    // The question is trimmed, each argument is quoted, and the quotes inside the last option are
    // escaped with a backslash.
    EXPECT_EQ(sentText(), "/poll \"Where do we meet?\" \"Here\" \"There \\\"now\\\"\"");
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(harness->property("composerField", "text").toString(), "") << "the typed /poll goes";
}

// A narrow window shows the form as a sheet from the bottom edge; the member search, the pick and
// the time rules work through the view.
TEST_F(CommandFormsView, TheReminderFormFindsAMemberAndSendsTheMention) {
    ASSERT_TRUE(show(QSize(500, 800)));
    typeInComposer("hello");
    openForm("/remind");
    ASSERT_TRUE(popupOpen());
    EXPECT_EQ(harness->property("command-form-title", "text").toString(), "Создать напоминание");
    EXPECT_TRUE(harness->isShown("command-form-grab-bar"));
    EXPECT_DOUBLE_EQ(popup()->property("width").toDouble(), 500);
    // The sheet's height is left open; only its lower edge, y plus height, must meet the window's
    // 800.
    EXPECT_DOUBLE_EQ(popup()->property("y").toDouble() + popup()->property("height").toDouble(), 800) << "on the bottom edge";
    EXPECT_FALSE(harness->isShown("remind-user-field"));
    EXPECT_TRUE(harness->isShown("remind-amount-field"));
    EXPECT_EQ(harness->property("remind-amount-field", "text").toString(), "30");
    review("remind-form-500");

    harness->click("remind-target-user");
    ASSERT_TRUE(harness->isShown("remind-user-field"));
    // The form keeps the typed "@" in its query, as the check on memberQuery shows.
    typeInto("remind-user-field", "@op");
    auto *form = qvariant_cast<RemindCommandFormModel *>(popup()->property("form"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->memberQuery(), "@op");
    EXPECT_EQ(form->spaceId(), "s1");
    // The search waits for this delay on the manual clock. The clock stands still while the three
    // characters are typed, so they lead to a single request.
    clock.advance(RemindCommandFormModel::kMemberSearchDelay);
    pumpEvents();
    harness->settle();
    EXPECT_EQ(client.count("message.search_mentions"), 1);
    // The scripted reply holds a user and a tag, and the form keeps just the user.
    EXPECT_EQ(form->memberResults().size(), 1);
    review("remind-form-members-500");
    ASSERT_TRUE(harness->isShown("remind-member-0"));
    EXPECT_FALSE(harness->find("remind-member-1")) << "a tag is no member";
    harness->click("remind-member-0");
    // Picking writes the short name "opal" with an "@", not the display name "Opal Smith", because
    // the command refers to people by that name.
    EXPECT_EQ(harness->property("remind-user-field", "text").toString(), "@opal");
    EXPECT_FALSE(harness->isShown("remind-member-results"));

    typeInto("remind-text-field", "check the build");
    harness->click("remind-time-at");
    ASSERT_TRUE(harness->isShown("remind-time-field"));
    // An hour of one digit is refused although the time is clear; the same time as "09:30" passes
    // below.
    typeInto("remind-time-field", "9:30");
    harness->click("command-form-submit");
    EXPECT_EQ(harness->property("command-form-error", "text").toString(), "Введите время в формате 14:00");
    typeInto("remind-time-field", "09:30");
    harness->click("command-form-submit");
    pumpEvents();
    harness->settle();
    ASSERT_EQ(client.count("message.send"), 1);
    EXPECT_EQ(sentText(), "/remind @opal \"check the build\" at 09:30");
    // The text carries only "@opal"; the member's id travels beside it in the mention details,
    // taken from the picked search result.
    const QJsonArray mentions = payloadsOf("message.send").last().value("mention_details").toArray();
    ASSERT_EQ(mentions.size(), 1);
    EXPECT_EQ(mentions.first().toObject().value("target_id").toString(), "u7");
    EXPECT_EQ(harness->property("composerField", "text").toString(), "hello") << "no / command in the field: it stays";
}

TEST_F(CommandFormsView, WithAttachmentsTheFormsWarnAndCannotBeSubmitted) {
    ASSERT_TRUE(show(QSize(1280, 720)));
    ContentItem meme;
    meme.id = "g1";
    meme.contentType = MemeContentType::gif;
    meme.originalUrl = "https://memes.example/g1.gif";
    meme.mimeType = "image/gif";
    // The attachment is put into the composer before a form opens, since the forms take the
    // warning from the composer's state at that moment.
    composer()->addMeme(meme);
    for (const QString trigger : {"/poll", "/remind"}) {
        SCOPED_TRACE(trigger.toStdString());
        openForm(trigger);
        ASSERT_TRUE(popupOpen());
        EXPECT_TRUE(harness->isShown("command-attachment-warning"));
        EXPECT_FALSE(harness->find("command-form-submit")->isEnabled());
        if (trigger == "/poll") review("poll-form-attachments-1280");
        // Cancel still has to work while submitting is disabled, and closing here also lets the
        // next trigger start from a closed pop-up.
        harness->click("command-form-cancel");
        EXPECT_FALSE(popupOpen());
    }
    EXPECT_EQ(client.count("message.send"), 0);
}

TEST_F(CommandFormsView, ClosingSendsNothingAndAnotherCommandOpensNoForm) {
    ASSERT_TRUE(show(QSize(1280, 720)));
    // A command without a built-in form leaves the pop-up closed instead of showing an empty one.
    openForm("/giphy");
    EXPECT_FALSE(popupOpen());
    openForm("/poll");
    // This leaves a half-filled form behind, so that the empty field after reopening means
    // something.
    typeInto("poll-question-field", "Q");
    harness->click("command-form-close");
    EXPECT_FALSE(popupOpen());
    openForm("/poll");
    EXPECT_EQ(harness->property("poll-question-field", "text").toString(), "") << "nothing kept between openings";
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(client.count("message.send"), 0);
}

namespace {

// The notices of the listener, in a window with the snack bar's host.
class EphemeralListenerView : public ::testing::Test {
protected:
    ManualClock clock;
    EventBus bus;
    std::unique_ptr<QmlHarness> harness;

    void SetUp() override {
        auto &locator = ServiceLocator::instance();
        // Registrations from an earlier test are dropped before this fixture's own clock and bus
        // go in; the harness is made last, when both can be found.
        locator.reset();
        locator.registerSingleton<Clock>(std::shared_ptr<Clock>(&clock, [](Clock *) {}));
        locator.registerSingleton<EventBus>(std::shared_ptr<EventBus>(&bus, [](EventBus *) {}));
        harness = std::make_unique<QmlHarness>();
    }
    void TearDown() override {
        // The window goes before the services, so no QML object outlives the registrations it may
        // be using.
        harness.reset();
        ServiceLocator::instance().reset();
    }
    // Without the listener the window still has its snack bar host, so the two variants differ in
    // nothing but who hears the events.
    void showListener(bool listening = true) {
        const QByteArray listener = listening ? "EphemeralCommandListener { anchors.fill: parent\n"
                                                "  Text { objectName: \"wrapped\"; text: \"chat\" } }\n"
                                              : "";
        ASSERT_TRUE(harness->loadInline("Rectangle { color: Theme.components.pageBackground\n" + listener +
                                            "SnackBarHost { anchors.bottom: parent.bottom; width: parent.width } }",
                                        QSize(900, 400)))
            << harness->errors().toStdString();
    }
    QString title() const { return harness->property("snackBarTitle", "text").toString(); }
    QString body() const { return harness->property("snackBarText", "text").toString(); }
};

} // namespace

// The times add up like this: the first answer comes at 0 and would end at 5000, the second comes
// at 4000 and ends at 9000. The notice is therefore still up at 8000 and gone at 9000.
TEST_F(EphemeralListenerView, ShowsTheLatestPrivateAnswerForFiveSeconds) {
    showListener();
    EXPECT_TRUE(harness->isShown("wrapped")) << "the content shows unchanged";
    bus.emit(SlashCommandEphemeralEvent("Напомню через 5 минут", "c9"));
    pumpEvents();
    clock.advance(Millis(4000));
    // A second answer replaces the first at once and has its own five seconds.
    bus.emit(SlashCommandEphemeralEvent("   ", "c1", QString("t1")));
    pumpEvents();
    harness->settle();
    ASSERT_TRUE(harness->isShown("snackBar"));
    EXPECT_EQ(title(), "Только вы видите это");
    // An answer made only of blanks falls back to this default text, while the last part of the
    // test shows that a text with any content keeps its spaces.
    EXPECT_EQ(body(), "Команда выполнена");
    EXPECT_EQ(harness->property("snackBarIcon", "name").toString(), "visibility_off");
    EXPECT_EQ(harness->find("snackBar")->property("color").value<QColor>(), QColor("#2B2D31"));
    clock.advance(Millis(4000));
    harness->settle();
    EXPECT_TRUE(harness->isShown("snackBar")) << "the first one's time does not end the second";
    clock.advance(Millis(1000));
    harness->settle();
    EXPECT_FALSE(harness->isShown("snackBar"));

    bus.emit(SlashCommandEphemeralEvent(" two  spaces kept ", "c1"));
    pumpEvents();
    harness->settle();
    EXPECT_EQ(body(), " two  spaces kept ") << "shown untrimmed";
    harness->saveForReview("ephemeral-notice");
}

TEST_F(EphemeralListenerView, AFailedVoteShowsItsReasonOrTheDefault) {
    showListener();
    const struct {
        QString message;
        QString body;
    } cases[] = {{"", "Не удалось обновить опрос"}, {"  ", "Не удалось обновить опрос"}, {"Опрос закрыт", "Опрос закрыт"}};
    // The clock does not move between the cases, so each notice must replace the one before it
    // rather than wait for its end.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bus.emit(PollVoteFailedEvent("p1", c.message));
        pumpEvents();
        harness->settle();
        EXPECT_EQ(title(), "Опрос не обновлён");
        EXPECT_EQ(body(), c.body);
        EXPECT_EQ(harness->property("snackBarIcon", "name").toString(), "error_outline");
    }
}

// Proves that the notices come from the listener: the host alone does not react to the event.
TEST_F(EphemeralListenerView, NothingShowsWithoutAListener) {
    showListener(false);
    bus.emit(SlashCommandEphemeralEvent("x", "c1"));
    pumpEvents();
    harness->settle();
    EXPECT_FALSE(harness->isShown("snackBar"));
}

// A plain message after a titled notice has no title left over.
TEST(SnackBarTitledNotice, APlainMessageDropsTheTitle) {
    ManualClock clock;
    SnackBarService snack(clock);
    snack.showTitledMessage("Только вы видите это", "visibility_off", "x", Millis(5000));
    EXPECT_EQ(snack.title(), "Только вы видите это");
    // No time passes between the two calls, so the title and icon go because of the new message
    // and not because the first notice ran out.
    snack.showMessage("plain", Millis(4000));
    EXPECT_EQ(snack.title(), "");
    EXPECT_EQ(snack.iconName(), "");
    EXPECT_EQ(snack.text(), "plain");
}
