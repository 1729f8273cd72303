// The participant moderation menu: its rows by the participant's media states, the notices for each
// outcome, one action at a time, and the removal's confirmation closing whatever the outcome.
#include "../../providers/calls/rtc_call_fixture.h"

#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/calls/participant_info_model.h"
#include "presentation/widgets/calls/participant_moderation_menu_model.h"

#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;
using moderationmenu::Row;
using moderationmenu::Rows;

namespace {

TEST(ModerationMenuRules, RowsFollowTheParticipantsMediaAndTheBusyFlag) {
    // Shared by the cases that allow removal; the busy case spells out its own disabled row.
    const Row remove{QStringLiteral("Удалить из звонка"), true};
    // A row with nothing to switch off changes its words and is disabled, whereas a running action
    // disables all four rows and leaves their words alone.
    const struct {
        const char *what;
        bool micMuted, cameraOff, sharing, busy;
        Rows rows;
    } cases[] = {
        {"everything on", false, false, true, false,
         {{"Заглушить микрофон", true}, {"Выключить камеру", true}, {"Остановить демонстрацию", true}, remove}},
        {"muted, camera off, no share", true, true, false, false,
         {{"Микрофон выключен", false}, {"Камера выключена", false}, {"Не транслирует экран", false}, remove}},
        {"an action in flight", false, false, true, true,
         {{"Заглушить микрофон", false}, {"Выключить камеру", false}, {"Остановить демонстрацию", false},
          {"Удалить из звонка", false}}},
        // The guest panel passes the camera as off and no share: muting and removal remain.
        {"guest panel", false, true, false, false,
         {{"Заглушить микрофон", true}, {"Камера выключена", false}, {"Не транслирует экран", false}, remove}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(moderationmenu::rowsFor(c.micMuted, c.cameraOff, c.sharing, c.busy), c.rows) << c.what;
}

TEST(ModerationMenuRules, NoticesAndQuestions) {
    EXPECT_EQ(moderationmenu::appliedNotice(ModerationAction::muteAudio, "Боб"), "Микрофон Боб отключён");
    EXPECT_EQ(moderationmenu::appliedNotice(ModerationAction::muteVideo, "Боб"), "Камера Боб отключена");
    EXPECT_EQ(moderationmenu::appliedNotice(ModerationAction::muteScreen, "Боб"), "Демонстрация Боб остановлена");
    // One failure text is worded twice, for muting and for removal. A missing right has its own
    // notice only when muting; for a removal it gets the same general text as an unknown failure,
    // and only a participant already gone is told apart.
    const struct {
        const char *failure;
        const char *mute;
        const char *removal;
    } failures[] = {
        {"PermissionException: not a moderator (code: PERMISSION_DENIED)", "Нет прав для модерации", "Не удалось удалить участника"},
        {"NotFoundException: participant not found (code: NOT_FOUND)", "Участник покинул звонок", "Участник уже покинул звонок"},
        {"ValidationException: Не в звонке", "Не удалось выполнить действие", "Не удалось удалить участника"},
    };
    for (const auto &f : failures) {
        EXPECT_EQ(moderationmenu::failureNotice(f.failure), f.mute) << f.failure;
        EXPECT_EQ(moderationmenu::removalFailureNotice(f.failure), f.removal) << f.failure;
    }
    // The warning that coming back will be blocked is given for guests only.
    EXPECT_EQ(moderationmenu::removalQuestion("Гена", true), "Гость \"Гена\" будет удалён из звонка. Повторный вход будет заблокирован.");
    EXPECT_EQ(moderationmenu::removalQuestion("Боб", false), "\"Боб\" будет удалён из звонка.");
    EXPECT_EQ(moderationmenu::removedNotice("Боб"), "Боб удалён(а) из звонка");
}

TEST(ParticipantCard, TimeInTheCall) {
    const QDateTime now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);
    const struct {
        // Seconds are dropped, so 59 min 59 s stays at 59 minutes. From an hour on the minutes
        // follow, unless they are zero: 90 minutes give "1 ч 30 мин" but 120 give "2 ч". A start
        // in the future reads as just now.
        qint64 secondsAgo;
        const char *text;
    } cases[] = {{59, "В звонке только что"}, {-30, "В звонке только что"}, {60, "В звонке 1 мин"},
                 {59 * 60 + 59, "В звонке 59 мин"}, {90 * 60, "В звонке 1 ч 30 мин"}, {120 * 60, "В звонке 2 ч"}};
    for (const auto &c : cases) EXPECT_EQ(timeInCallText(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

// Brings the holder into an active call in voice-1, lets Bob join it, and points a menu at him.
// The notices are declared before the menu, so the menu is destroyed first and never outlives the
// service it was given.
struct ModerationMenuTest : RtcCallFixture {
    SnackBarService notices{clock};
    std::optional<Pending<bool>> call;
    std::unique_ptr<ParticipantModerationMenuModel> menu;

    void SetUp() override {
        voiceChannels({QStringLiteral("voice-1")});
        call.emplace(holder->joinVoiceChannel(QStringLiteral("voice-1")));
        settle();
        // A failure here keeps the test body from running, since moderation would be tried without
        // a call.
        ASSERT_EQ(status(), RtcCallStatus::active);
        // Bob has to be a real participant of the call, as the removal test looks for his entry to
        // disappear.
        frame("voice.joined", {{"room_id", "room-1"}, {"user_id", "bob"}, {"username", "Bob"}});
        menu = std::make_unique<ParticipantModerationMenuModel>(holder.get(), &notices);
        // Properties are set by name. With a misspelled name QObject would only add a dynamic
        // property, and the menu would go on with its default.
        menu->setProperty("displayName", "Bob");
        menu->setProperty("userId", "bob");
        // With the camera on its row starts out enabled, so finding it disabled during a mute is
        // due to the running action.
        menu->setProperty("isCameraOff", false);
    }
};

TEST_F(ModerationMenuTest, AMuteDisablesEveryRowUntilTheServiceAnswersThenClosesTheSheet) {
    ws.replyWith("voice.moderation.apply", QJsonObject{{"closed_producer_ids", QJsonArray{}}});
    // Without the hold, the answer could arrive during pumpEvents and the busy state would be over
    // before it is checked.
    ws.holdReplies("voice.moderation.apply");
    QSignalSpy applied(menu.get(), &ParticipantModerationMenuModel::applied);
    menu->muteMicrophone();
    pumpEvents();
    EXPECT_TRUE(menu->busy());
    // Joined into one check, so a single row left enabled is enough to fail.
    EXPECT_FALSE(menu->microphoneEnabled() || menu->cameraEnabled() || menu->removeEnabled());
    menu->muteCamera();  // ignored while the first runs
    pumpEvents();
    // A second request would mean that the camera action got through while the first was waiting.
    EXPECT_EQ(ws.count("voice.moderation.apply"), 1);

    ws.release("voice.moderation.apply");
    pumpEvents();
    EXPECT_FALSE(menu->busy());
    // This signal is what closes the sheet, so it has to come once, and only after the answer.
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(notices.text(), "Микрофон Bob отключён");
}

TEST_F(ModerationMenuTest, ARefusalSaysWhyAndKeepsTheSheetOpen) {
    // An answer carrying an error and a code counts as a refusal; the notice below is worded for
    // the missing right.
    ws.replyWith("voice.moderation.apply", QJsonObject{{"error", "not a moderator"}, {"code", "PERMISSION_DENIED"}});
    QSignalSpy applied(menu.get(), &ParticipantModerationMenuModel::applied);
    menu->muteCamera();
    pumpEvents();
    EXPECT_EQ(notices.text(), "Нет прав для модерации");
    // With no signal the sheet stays open, and the cleared busy flag lets the user try something
    // else.
    EXPECT_EQ(applied.size(), 0);
    EXPECT_FALSE(menu->busy()) << "the rows come back";
}

TEST_F(ModerationMenuTest, ARemovalClosesTheConfirmationWhateverTheOutcome) {
    // One spy covers both attempts and its count adds up: 1 after the failure, 2 after the
    // success.
    QSignalSpy ended(menu.get(), &ParticipantModerationMenuModel::removalEnded);
    ws.replyWith("voice.moderation.apply", QJsonObject{{"error", "participant not found"}, {"code", "NOT_FOUND"}});
    menu->remove();
    pumpEvents();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(notices.text(), "Участник уже покинул звонок");
    // The flag has to be cleared after a failure too, before the second removal below is started.
    EXPECT_FALSE(menu->removing());

    // Replaces the refusal registered above, so the same call now succeeds.
    ws.replyWith("voice.moderation.apply", QJsonObject{{"closed_producer_ids", QJsonArray{}}});
    menu->remove();
    pumpEvents();
    EXPECT_EQ(ended.size(), 2);
    EXPECT_EQ(notices.text(), "Bob удалён(а) из звонка");
    // No further frame is sent to the holder here, so the successful removal itself has to take
    // Bob off the list.
    for (const RtcParticipant &x : holder->participants()) EXPECT_NE(x.userId, "bob") << "bob's tile goes";
}

} // namespace
