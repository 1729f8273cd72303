/*
 * Follows the account deletion flow from confirmation to its end, checking that a reply leads to a
 * stage or message the user can see. The flow model reaches the outside through injected actions,
 * which FlowFixture fills with recording lambdas. submit sends the password and turns the reply
 * into a stage, a password error or rows of blocking spaces. Sign-out may run later on the event
 * loop, so tests pump events before counting it. One test goes through the screen model instead,
 * which needs its collaborators in the service locator first.
 */
#include "presentation/screens/profile/delete_account_flow_model.h"

#include "core/di/service_locator.h"
#include "presentation/navigation/navigator.h"
#include "presentation/providers/account_session_actions.h"
#include "presentation/screens/profile/delete_account_flow_screen_model.h"

#include "async_helpers.h"
#include "json_helpers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// The lambdas capture this, so a fixture must stay where it was built: a copied or moved one would
// leave the model writing to the old object.
struct FlowFixture {
    explicit FlowFixture(std::optional<AccountDeleteResult> reply, QString error = {}) : reply(std::move(reply)) {
        DeleteAccountFlowModel::Actions actions;
        actions.deleteAccount = [this](QString password) -> QCoro::Task<std::optional<AccountDeleteResult>> {
            sent.append(password);
            // The member must be named through this, because the constructor's parameter has the
            // same name and has been moved from. Returning it copies it, so a repeated submit gets
            // the same reply.
            co_return this->reply;
        };
        actions.lastError = [error] { return error; };
        actions.signOut = [this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        };
        // Only "s1" counts as a space whose settings can be opened, which gives the row tests one
        // clickable and one plain row.
        actions.opensSpaceSettings = [](QString id) { return id == "s1"; };
        model = std::make_unique<DeleteAccountFlowModel>(std::move(actions));
        // Gets the confirmation question out of the way, so tests start at the password.
        model->confirm(true);
    }
    std::optional<AccountDeleteResult> reply;
    QStringList sent;
    int signOuts = 0;
    // Declared last so that it is destroyed first, while the fields its actions write to still
    // exist.
    std::unique_ptr<DeleteAccountFlowModel> model;
};

AccountDeleteResult reply(const char *json) { return AccountDeleteResult::fromJson(jsonObject(json)); }

} // namespace

TEST(DeleteAccountFlow, EveryReplyEndsVisibly) {
    struct Case {
        const char *what;
        // An empty optional means the request itself failed, unlike a refusal, which is a reply
        // with success false.
        std::optional<AccountDeleteResult> reply;
        // What lastError returns. It matters in the rows without a reply, where it becomes the
        // password error, or a general connection text if it is empty.
        QString holderError;
        const char *stage;
        const char *passwordError;
        int signOuts;
    };
    // The success row expects no sign-out, because that waits for the user's acknowledgement. An
    // account already pending deletion has nothing to acknowledge, so the flow ends and signs out
    // at once.
    const Case cases[] = {
        {"success", reply(R"({"success": true})"), {}, "success", "", 0},
        {"owned spaces", reply(R"({"success": false, "error_code": "OWNED_SPACES_BLOCK", "blocking_spaces": [
            {"space_id": "s1", "name": "Team", "member_count": 4}, 7, {"space_id": "s2", "name": "Other"}]})"),
         {}, "ownedSpaces", "", 0},
        {"already pending", reply(R"({"success": false, "error_code": "ACCOUNT_PENDING_DELETION"})"), {}, "done", "", 1},
        {"wrong password", reply(R"({"success": false, "error_code": "INVALID_PASSWORD"})"), {}, "password",
         "Неверный пароль", 0},
        {"unknown refusal with text", reply(R"({"success": false, "error": "Deletion is disabled"})"), {}, "password",
         "Deletion is disabled", 0},
        {"unknown refusal without text", reply(R"({"success": false, "error_code": "SOMETHING"})"), {}, "password",
         "Не удалось удалить аккаунт", 0},
        {"request failed", std::nullopt, "User not authenticated", "password", "User not authenticated", 0},
        {"request failed silently", std::nullopt, {}, "password", "Не удалось связаться с сервером", 0},
    };
    for (const Case &c : cases) {
        FlowFixture flow(c.reply, c.holderError);
        runTask(flow.model->submit("  secret "));
        EXPECT_EQ(flow.sent, QStringList({"  secret "})) << c.what;  // sent as typed
        EXPECT_EQ(flow.model->stage(), c.stage) << c.what;
        EXPECT_EQ(flow.model->passwordError(), c.passwordError) << c.what;
        // Gives a sign-out started by submit its turn; counting earlier could miss it.
        pumpEvents();
        EXPECT_EQ(flow.signOuts, c.signOuts) << c.what;
    }
}

TEST(DeleteAccountFlow, OwnedSpacesListInReplyOrderAndOnlyOwnOnesOpen) {
    // The bare 7 is not an object and is skipped, so three entries give two rows. The reply also
    // has no "success" key, which must not be read as success.
    FlowFixture flow(reply(R"({"error_code": "OWNED_SPACES_BLOCK", "blocking_spaces": [
        {"space_id": "s1", "name": "Team", "member_count": 4}, 7, {"space_id": "s2", "name": "Other", "member_count": 1}]})"));
    runTask(flow.model->submit("p"));
    const QVariantList rows = flow.model->blockingSpaces();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["members"].toString(), "Участников: 4");
    EXPECT_TRUE(rows[0].toMap()["clickable"].toBool());
    EXPECT_FALSE(rows[1].toMap()["clickable"].toBool());
    // The account was not deleted, so closing the list ends the flow and keeps the session.
    flow.model->closeOwnedSpaces();
    EXPECT_EQ(flow.model->stage(), "done");
    EXPECT_EQ(flow.signOuts, 0);
}

// The screen's rows open the space's settings only once that page exists; until then an own space's
// row names it like any other and leads nowhere.
TEST(DeleteAccountFlow, OwnSpaceRowsOpenNothingWhileThereIsNoSpaceSettingsPage) {
    // Owns every space, so the missing page is the only reason left for a row not to open.
    struct OwnsEverything final : AccountSessionActions {
        QCoro::Task<std::optional<AccountDeleteResult>> deleteAccount(QString) override {
            co_return reply(R"({"error_code": "OWNED_SPACES_BLOCK", "blocking_spaces": [{"space_id": "s1", "name": "Team"}]})");
        }
        QString lastError() const override { return {}; }
        QCoro::Task<> signOut() override { co_return; }
        bool isOwnSpace(const QString &) const override { return true; }
    };
    auto &locator = ServiceLocator::instance();
    auto navigator = std::make_shared<Navigator>(nullptr);
    locator.registerSingleton<AccountSessionActions>(std::make_shared<OwnsEverything>());
    locator.registerSingleton<Navigator>(navigator);
    // Builds a new screen model on each call and takes it to the blocked stage. With no rows it
    // returns false, so the second expectation below also proves that a row exists.
    const auto firstRowOpens = [] {
        DeleteAccountFlowScreenModel model;
        model.confirm(true);
        runTask(model.submit("p"));
        const QVariantList rows = model.blockingSpaces();
        return !rows.isEmpty() && rows[0].toMap()["clickable"].toBool();
    };
    EXPECT_FALSE(firstRowOpens());
    navigator->registerPage("EditSpaceScreen", QUrl("qrc:/none.qml"));
    EXPECT_TRUE(firstRowOpens());
    locator.reset();
}

TEST(DeleteAccountFlow, EmptyPasswordAndCancelSendNothingAndSuccessSignsOutAfterOk) {
    FlowFixture flow(reply(R"({"success": true})"));
    runTask(flow.model->submit(""));
    EXPECT_EQ(flow.model->passwordError(), "Введите пароль");
    EXPECT_TRUE(flow.sent.isEmpty());
    runTask(flow.model->submit("p"));
    EXPECT_EQ(flow.model->stage(), "success");
    // Lets a sign-out started too early run, so the zero below shows that it really waits for
    // acknowledgeSuccess.
    pumpEvents();
    EXPECT_EQ(flow.signOuts, 0);
    flow.model->acknowledgeSuccess();
    pumpEvents();
    EXPECT_EQ(flow.signOuts, 1);

    FlowFixture cancelled(reply(R"({"success": true})"));
    cancelled.model->cancelPassword();
    EXPECT_EQ(cancelled.model->stage(), "done");
    EXPECT_TRUE(cancelled.sent.isEmpty());
}

TEST(DeleteAccountFlow, SuccessTextPrefersRestoreUntilThenScheduledFor) {
    const QDateTime restore = QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::LocalTime);
    AccountDeleteResult r;
    r.success = true;
    EXPECT_EQ(DeleteAccountFlowModel::successTextFor(r), "Восстановить аккаунт можно на экране входа в течение 30 дней.");
    // With only scheduledFor set, its date is shown: one day after 07.03 gives 08.03.
    r.scheduledFor = restore.addDays(1);
    EXPECT_EQ(DeleteAccountFlowModel::successTextFor(r), "Восстановить аккаунт можно до 08.03.2025 09:05 на экране входа.");
    // Both dates are now set and the earlier text returns to 07.03, so restoreUntil wins. It is
    // stored in UTC but shown in local time, hence 09:05 again.
    r.restoreUntil = restore.toUTC();
    EXPECT_EQ(DeleteAccountFlowModel::successTextFor(r), "Восстановить аккаунт можно до 07.03.2025 09:05 на экране входа.");
    // A date that cannot be parsed leaves the field empty, the same as one that was not sent.
    EXPECT_FALSE(reply(R"({"restore_until": "not a date"})").restoreUntil);
}
