// The slash-command pop-up in the composer, in the offscreen harness: typed into and clicked as a
// user does, over a real bots holder and message list with a scripted service.
#include "domain/entities/appearance_settings.h"
#include "theme/app_theme.h"

#include "borrowed.h"
#include "message_input_view_fixture.h"
#include "slash_commands_fixture.h"

#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

const QString kPickerCommandList = kCommandList;

// The composer's view with the bots holder the registry gives it, offering the service's two
// commands and one bot's.
class SlashPickerView : public MessageInputView {
protected:
    ScriptedCommands commands{client, logger};

    // The replies are scripted and the holder is registered before a test shows the view, because
    // the composer asks for the commands as soon as it is complete. The order of this list gives
    // the row numbers used below: /poll is slashRow0, /remind slashRow1 and /deploy slashRow2. Of
    // the three, /deploy is the one without an argument hint.
    void SetUp() override {
        MessageInputView::SetUp();
        client.replyWith(kPickerCommandList, ScriptedCommands::reply(
                                    {ScriptedCommands::command("/poll", "Создать опрос с вариантами ответа", true,
                                                               "\"Вопрос\" \"Вариант 1\" \"Вариант 2\""),
                                     ScriptedCommands::command("/remind", "Напомнить себе или участнику", true,
                                                               "me \"Текст\" in 30m"),
                                     ScriptedCommands::command("/deploy", "Выкатить сборку")}));
        ServiceLocator::instance().registerSingleton<IntegrationBotsProvider>(borrowed(commands.bots));
    }

    // Returns with the command request sent and, unless a test holds it back, answered, so the
    // rows are there before anything is typed.
    QQuickItem *showComposer(QSize size = QSize(900, 360)) {
        QQuickItem *field = show(size);
        pumpEvents();  // the commands asked for once the view is complete
        harness->settle();
        return field;
    }
    // Adds to what the field already holds: type("/") followed by type("po") leaves "/po".
    void type(const QString &text) {
        typeText(text);
        pumpEvents();
    }
    // Events are pumped before the view settles, so a check after this call reads the view with
    // the key's effect applied.
    void key(int k) {
        harness->key(k);
        pumpEvents();
        harness->settle();
    }
    bool fieldHasFocus() const { return harness->property("composerField", "activeFocus").toBool(); }
    bool popupShown() const { return harness->isShown("slash-command-picker"); }
    QString text(const QString &objectName) const { return harness->property(objectName, "text").toString(); }
};

} // namespace

TEST_F(SlashPickerView, TypingShowsTheMatchingCommandsWithTheTypedPartAndEnterOnPollAsksForItsForm) {
    ASSERT_TRUE(showComposer());
    EXPECT_EQ(client.count(kPickerCommandList), 1) << "asked for once the composer was drawn";
    EXPECT_FALSE(popupShown());

    type("/");
    ASSERT_TRUE(popupShown());
    // Rows count from 0, so a third row means that a lone slash matches all three commands.
    EXPECT_TRUE(harness->isShown("slashRow2"));
    EXPECT_FALSE(harness->isShown("slashHeading")) << "three commands have no heading";
    harness->saveForReview("slash-picker-all");

    type("po");
    EXPECT_TRUE(harness->isShown("slashRow0"));
    EXPECT_FALSE(harness->isShown("slashRow1")) << "only /poll starts with /po";
    EXPECT_EQ(text("slashTyped0"), "/po");
    EXPECT_TRUE(harness->isShown("slashHintChip0")) << "a wide panel shows the hint as a chip";
    // The pop-up stands 4 above the composer's frame, 12 in from its left edge.
    QQuickItem *picker = harness->find("slash-command-picker");
    QQuickItem *frame = harness->find("composerFrame");
    // Both corners are compared in scene coordinates, since the two items need not share a parent.
    // With the frame's corner at (20, 300), say, the picker's lower left corner must be at (32,
    // 296).
    const QPointF pickerBottomLeft = picker->mapToScene(QPointF(0, picker->height()));
    const QPointF frameTopLeft = frame->mapToScene(QPointF(0, 0));
    EXPECT_EQ(pickerBottomLeft, frameTopLeft + QPointF(12, -4));
    EXPECT_EQ(picker->width(), 520);
    harness->saveForReview("slash-picker-po-light");
    // The pop-up stays open while the theme changes, and the light theme is put back before Enter,
    // which still has to find /poll selected.
    auto &theme = getIt<AppTheme>();
    theme.setThemeMode(ThemeMode::Dark);
    theme.settle();
    harness->settle();
    EXPECT_EQ(harness->property("slashTyped0", "color").value<QColor>(), theme.accent()) << "the typed part in the accent";
    harness->saveForReview("slash-picker-po-dark");
    theme.setThemeMode(ThemeMode::Light);
    theme.settle();

    // The spy must exist before the key press or the signal would be missed. Its size is asserted
    // because first() may not be called on an empty list.
    QSignalSpy forms(composer(), &MessageComposerModel::builtInCommandFormRequested);
    key(Qt::Key_Return);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms.first().first().toMap().value("trigger").toString(), "/poll");
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(harness->isShown("poll-question-field")) << "the poll form opened";
    EXPECT_EQ(client.count("message.send"), 0) << "Enter picked the command instead of sending";
}

TEST_F(SlashPickerView, ArrowsWrapEscapeClosesAndAClickPicksWithoutTakingTheFocus) {
    ASSERT_TRUE(showComposer());
    type("/");
    // Up goes from row 0 to row 2 and Down from row 2 back to row 0, so both ends wrap.
    key(Qt::Key_Up);
    EXPECT_TRUE(harness->property("slashRow2", "selected").toBool()) << "up from the first wraps to the last";
    key(Qt::Key_Down);
    EXPECT_TRUE(harness->property("slashRow0", "selected").toBool());
    key(Qt::Key_Escape);
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(fieldText(), "/") << "Escape closes without touching the text";

    // The slash is still in the field, so this makes "/d" and opens the pop-up again after Escape.
    // Only /deploy matches, which moves it from row 2 to row 0.
    type("d");
    ASSERT_TRUE(popupShown());
    harness->click("slashRow0");
    pumpEvents();
    harness->settle();
    EXPECT_EQ(fieldText(), "/deploy ");
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(fieldHasFocus()) << "a click on the pop-up leaves the focus in the field";
}

TEST_F(SlashPickerView, TheCommandsButtonOpensEveryCommandWithTheFieldKeptAndFocused) {
    ASSERT_TRUE(showComposer());
    type("hello");
    harness->click("commandsButton");
    pumpEvents();
    harness->settle();
    // One request came from showing the composer, the other from the click.
    EXPECT_EQ(client.count(kPickerCommandList), 2) << "the button asks again";
    ASSERT_TRUE(popupShown());
    EXPECT_TRUE(harness->isShown("slashRow2")) << "an empty query lists everything";
    // The field's "hello" is not used as the query, so no part of a command is marked as typed.
    EXPECT_EQ(text("slashTyped0"), "");
    EXPECT_EQ(fieldText(), "hello");
    EXPECT_TRUE(fieldHasFocus());
    EXPECT_TRUE(harness->property("commandsButton", "active").toBool());
    key(Qt::Key_Escape);
    EXPECT_FALSE(popupShown());
}

TEST_F(SlashPickerView, ANarrowWindowGivesCompactRowsTheSelectedOneShowingItsHint) {
    ASSERT_TRUE(showComposer(QSize(500, 360)));
    type("/");
    ASSERT_TRUE(popupShown());
    QQuickItem *picker = harness->find("slash-command-picker");
    EXPECT_EQ(picker->width(), harness->find("composerFrame")->width()) << "as wide as the composer";
    EXPECT_EQ(picker->mapToScene(QPointF(0, 0)).x(), harness->find("composerFrame")->mapToScene(QPointF(0, 0)).x());
    EXPECT_FALSE(harness->isShown("slashHintChip0"));
    EXPECT_TRUE(harness->isShown("slashHintBelow0"));
    EXPECT_FALSE(harness->isShown("slashHintBelow1")) << "only the selected row grows";
    // The selection starts on row 0; moving it to row 1 must fold the first hint away as well as
    // unfold the second.
    key(Qt::Key_Down);
    EXPECT_FALSE(harness->isShown("slashHintBelow0"));
    EXPECT_TRUE(harness->isShown("slashHintBelow1"));
    harness->saveForReview("slash-picker-narrow");
}

TEST_F(SlashPickerView, StatusRowsStandInForTheList) {
    // The hold has to be in place before the composer is shown. Otherwise the reply scripted in
    // SetUp would arrive during showComposer and the loading row would be gone before the check.
    client.holdReplies(kPickerCommandList);
    ASSERT_TRUE(showComposer());
    type("/");
    ASSERT_TRUE(popupShown());
    EXPECT_TRUE(harness->isShown("slashStatusRow"));
    EXPECT_EQ(text("slashStatusText"), "Загружаем команды...");
    // The script is changed while the request is still held, so its release brings the error and
    // not the three commands from SetUp.
    client.replyError(kPickerCommandList, "forbidden");
    client.release(kPickerCommandList);
    pumpEvents();
    harness->settle();
    EXPECT_EQ(text("slashStatusText"), "Не удалось загрузить команды");
    EXPECT_FALSE(harness->isShown("slashList"));
}
