// The rules behind the incoming and outgoing webhook screens: relative times against a fixed
// moment, list order and badges, the forms' checks and what they send, the reveal's masking and
// the delivery logs' loads.
#include "presentation/utils/webhook_texts.h"
#include "presentation/widgets/integration/outgoing_delivery_logs_model.h"
#include "presentation/widgets/integration/outgoing_webhook_form_model.h"
#include "presentation/widgets/integration/webhook_delivery_logs_model.h"
#include "presentation/widgets/integration/webhook_form_model.h"
#include "presentation/widgets/integration/webhook_list_model.h"
#include "presentation/widgets/integration/webhook_secret_reveal_model.h"

#include "async_helpers.h"
#include "integration_holders.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using ET = OutgoingWebhookEventType;

namespace {

// Checks the texts, forms, reveal page and delivery logs of incoming and outgoing webhooks against
// exact strings and recorded requests. The text tests build webhooks by hand, with delivery and
// creation times counted back from this one fixed moment, so results do not depend on the day of
// the run. WebhookHoldersFixture puts real providers over a scripted client: JSON goes in through
// a list load, a form or list model works on it, and the payload sent is read back. The log tests
// answer by the requested filter, which shows whose answer landed where.
const QDateTime kWebhookNow(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);

// A null reason leaves disabledReason unset, and an empty deliveredMinutesAgo means never
// delivered. Both differ from an empty text or zero, and the sorting and status tests rely on
// that.
Webhook incomingOf(const char *id, bool active, const char *reason, qint64 failures, std::optional<qint64> deliveredMinutesAgo) {
    Webhook w;
    w.id = id;
    w.name = id;
    w.isActive = active;
    if (reason) w.disabledReason = QString::fromLatin1(reason);
    w.consecutiveFailures = failures;
    if (deliveredMinutesAgo) w.lastDeliveryAt = kWebhookNow.addSecs(-60 * *deliveredMinutesAgo);
    return w;
}

// Works like incomingOf, with a creation time added because the order of webhooks that never
// delivered depends on it.
OutgoingWebhook outgoingOf(const char *id, bool active, const char *reason, std::optional<qint64> deliveredMinutesAgo,
                           qint64 createdDaysAgo = 30) {
    OutgoingWebhook w;
    w.id = id;
    w.name = id;
    w.isActive = active;
    if (reason) w.disabledReason = QString::fromLatin1(reason);
    if (deliveredMinutesAgo) w.lastDeliveryAt = kWebhookNow.addSecs(-60 * *deliveredMinutesAgo);
    w.createdAt = kWebhookNow.addDays(-createdDaysAgo);
    return w;
}

// Reduces a sorted list to its ids, so that an order can be compared, and a mismatch read, at a
// glance.
template <typename W>
QStringList idsOf(const QList<W> &webhooks) {
    QStringList ids;
    for (const W &w : webhooks) ids.append(w.id);
    return ids;
}

TEST(WebhookTexts, RelativeTimesAndChannelWords) {
    // Units are rounded down and change exactly at their limit: 59 * 60 + 59 = 3599 s is still 59
    // minutes, 23 * 3600 + 3599 = 86399 s still 23 hours, and 86400 s is 1 day. A moment 30 s in
    // the future, as from a clock running ahead, reads as just now.
    const std::pair<qint64, const char *> times[] = {
        {59, "только что"},          {60, "1 мин назад"},       {59 * 60 + 59, "59 мин назад"},
        {61 * 60, "1 ч назад"},      {23 * 3600 + 3599, "23 ч назад"}, {24 * 3600, "1 дн назад"},
        {6 * 86400 + 23 * 3600, "6 дн назад"}, {-30, "только что"},
    };
    for (const auto &[secondsAgo, text] : times)
        EXPECT_EQ(webhooktexts::relativeTime(kWebhookNow.addSecs(-secondsAgo), kWebhookNow), QString::fromUtf8(text)) << secondsAgo;
    // From a distance of 8 days a date is shown: 20 March minus 8 days is the 12th. The checks
    // cover day and month and leave the rest of the format open.
    const QString weekAgo = webhooktexts::relativeTime(kWebhookNow.addDays(-8), kWebhookNow);
    EXPECT_TRUE(weekAgo.startsWith("12 ")) << weekAgo.toStdString();
    EXPECT_TRUE(weekAgo.contains(QStringLiteral("мар"))) << "the Russian month, not the English one";

    // As with the bot texts, 11 and 12 take the plural for many although they end in 1 and 2,
    // while 104 ends in 04 and takes the form for few.
    const std::pair<int, const char *> words[] = {{1, "канал"},   {2, "канала"},   {5, "каналов"}, {11, "каналов"},
                                                  {21, "канал"},  {22, "канала"},  {12, "каналов"}, {104, "канала"}};
    for (const auto &[count, word] : words) EXPECT_EQ(webhooktexts::channelsNoun(count), QString::fromUtf8(word)) << count;
}

TEST(WebhookTexts, IncomingOrderAndBadges) {
    // The status outranks the time: manual-off delivered a minute ago and still comes after
    // auto-off, which has no delivery. Among the active ones, 5 minutes ago comes before 300, and
    // never delivered comes last.
    const QList<Webhook> webhooks{incomingOf("active-old", true, nullptr, 0, 300), incomingOf("manual-off", false, "manual", 0, 1),
                                  incomingOf("active-never", true, nullptr, 0, std::nullopt),
                                  incomingOf("auto-off", false, "auto_failures", 3, std::nullopt),
                                  incomingOf("active-new", true, nullptr, 0, 5)};
    EXPECT_EQ(idsOf(webhooktexts::sortedIncoming(webhooks)),
              (QStringList{"auto-off", "manual-off", "active-new", "active-old", "active-never"}));

    struct Case {
        Webhook webhook;
        const char *status;
        const char *tone;
    };
    // The failure count is worded only where it matters: an automatic stop with 0 failures leaves
    // the number out, and a manual stop ignores its 3 failures.
    const Case cases[] = {
        {incomingOf("a", false, "auto_failures", 0, {}), "Отключён автоматически", "danger"},
        {incomingOf("b", false, "auto_failures", 3, {}), "Отключён: 3 ошибок подряд", "danger"},
        {incomingOf("c", true, nullptr, 0, {}), "Активен", "success"},
        {incomingOf("d", true, nullptr, 3, {}), "3 ошибок", "warning"},
        {incomingOf("e", false, "manual", 3, {}), "Отключён", "muted"},
        {incomingOf("f", true, "auto_failures", 3, {}), "3 ошибок", "warning"},  // active: never auto-disabled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.webhook.id.toStdString());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(webhooktexts::incomingStatus(c.webhook), (webhooktexts::ToneText{QString::fromUtf8(c.status), c.tone}));
    }
    // 61 minutes are rounded down to 1 hour.
    Webhook described = incomingOf("g", true, nullptr, 0, 61);
    EXPECT_EQ(webhooktexts::incomingSubtitle(described, kWebhookNow), "Последняя доставка: 1 ч назад");
    described.description = "CI";
    // Without a delivery the subtitle says so instead of leaving the part out; the description
    // goes in front.
    described.lastDeliveryAt.reset();
    EXPECT_EQ(webhooktexts::incomingSubtitle(described, kWebhookNow), "CI · Нет доставок");
}

TEST(WebhookTexts, OutgoingOrderBadgesChipsAndSubtitle) {
    // The two that never delivered tie on delivery time, so the creation time decides: 1 day ago
    // comes before 9. The reason is a longer text here, and the one with auto_disabled counts as
    // an automatic stop.
    const QList<OutgoingWebhook> webhooks{
        outgoingOf("active-never-new", true, nullptr, std::nullopt, 1), outgoingOf("active-never-old", true, nullptr, std::nullopt, 9),
        outgoingOf("active-delivered", true, nullptr, 10),              outgoingOf("manual", false, "disabled by admin", 1),
        outgoingOf("auto", false, "auto_disabled after failures", std::nullopt)};
    EXPECT_EQ(idsOf(webhooktexts::sortedOutgoing(webhooks)),
              (QStringList{"auto", "manual", "active-delivered", "active-never-new", "active-never-old"}));

    OutgoingWebhook failing = outgoingOf("x", true, nullptr, 3);
    failing.consecutiveFailures = 2;
    EXPECT_EQ(webhooktexts::outgoingStatus(failing), (webhooktexts::ToneText{"2 ошибок", "warning"}));
    // The indexes refer to the list as written above, since sorting returned a list of its own: 4
    // is "auto" and 3 is "manual".
    EXPECT_EQ(webhooktexts::outgoingStatus(webhooks.at(4)), (webhooktexts::ToneText{"Автоотключён", "danger"}));
    EXPECT_EQ(webhooktexts::outgoingStatus(webhooks.at(3)), (webhooktexts::ToneText{"Отключён", "muted"}));

    EXPECT_TRUE(webhooktexts::eventChips({}).isEmpty());
    EXPECT_EQ(webhooktexts::eventChips({ET::messageCreated, ET::reactionAdded}), (QStringList{"Новое сообщение", "Реакция добавлена"}));
    // Two events are named and the rest is counted: 5 - 2 = 3.
    EXPECT_EQ(webhooktexts::eventChips({ET::messageCreated, ET::reactionAdded, ET::messageDeleted, ET::conversationCreated,
                                        ET::memberJoined}),
              (QStringList{"Новое сообщение", "Реакция добавлена", "+3"}));

    EXPECT_EQ(webhooktexts::hostOf("https://hooks.example.com/q?x=1"), "hooks.example.com");
    // What has no host is shown whole, so the row is never blank. That also covers mailto, which
    // is a valid address but carries no host.
    EXPECT_EQ(webhooktexts::hostOf("not a url"), "not a url");
    EXPECT_EQ(webhooktexts::hostOf("mailto:someone"), "mailto:someone");

    failing.trigger = TriggerMode::keywords;
    failing.channelIds = {"c1", "c2"};
    EXPECT_EQ(webhooktexts::outgoingSubtitle(failing, kWebhookNow), "Ключевые слова · 2 канала · Доставка 3 мин назад");
    // No channels means all channels. A missing delivery drops its part here, while the incoming
    // subtitle spells it out.
    failing.channelIds.clear();
    failing.lastDeliveryAt.reset();
    EXPECT_EQ(webhooktexts::outgoingSubtitle(failing, kWebhookNow), "Ключевые слова · Все каналы");
}

TEST(WebhookTexts, OutgoingDetailLines) {
    OutgoingWebhook w = outgoingOf("x", true, nullptr, {});
    // A reaction event takes no trigger, so the keyword settings below are ignored in the summary.
    w.eventTypes = {ET::reactionAdded};
    w.trigger = TriggerMode::keywords;
    // The false is worded as "без регистра": the words match in upper or lower case alike.
    w.triggerConfig = TriggerConfigKeywords{{"deploy", "rollback"}, false};
    EXPECT_EQ(webhooktexts::triggerSummary(w), "Выбранные события доставляются без фильтра (триггер не применим).");
    w.eventTypes = {ET::messageCreated};
    EXPECT_EQ(webhooktexts::triggerSummary(w), "Слова: deploy, rollback (без регистра).");
    // w.trigger still says keywords, so the summary here follows the kind of settings held, not
    // the mode. Empty mention settings have no bot, which the text points out.
    w.triggerConfig = TriggerConfigMention{};
    EXPECT_EQ(webhooktexts::triggerSummary(w), "Упоминание бота (бот не выбран — отредактируйте подписку).");

    OutgoingWebhookTestResult test;
    test.httpStatus = 204;
    test.durationMs = 87;
    EXPECT_EQ(webhooktexts::testOutcome(test), (webhooktexts::ToneText{"HTTP 204 · 87 мс", "success"}));
    test.httpStatus = 500;
    EXPECT_EQ(webhooktexts::testOutcome(test), (webhooktexts::ToneText{"Ошибка: HTTP 500", "danger"}));
    // An error text outranks a good status: 204 alone was a success above, and with "timeout" it
    // is a failure.
    test.httpStatus = 204;
    test.error = "timeout";
    EXPECT_EQ(webhooktexts::testOutcome(test), (webhooktexts::ToneText{"Ошибка: timeout", "danger"}));

    // No status, no duration and a first attempt: nothing is worth adding to the time, so no
    // separator may appear.
    OutgoingWebhookDelivery quiet;
    quiet.createdAt = QDateTime(QDate(2026, 3, 12), QTime(14, 3, 7));
    quiet.attemptCount = 1;
    const QString timeOnly = webhooktexts::deliverySubtitle(quiet);
    EXPECT_FALSE(timeOnly.contains(" · ")) << timeOnly.toStdString();
    OutgoingWebhookDelivery retried = quiet;
    retried.httpStatus = 502;
    retried.durationMs = 1500;
    retried.attemptCount = 3;
    // Building on timeOnly keeps the time format out of the expectation. The attempt is mentioned
    // here for the third and was left out for the first.
    EXPECT_EQ(webhooktexts::deliverySubtitle(retried), timeOnly + " · HTTP 502 · 1500 мс · попытка 3");
}

TEST(OutgoingWebhookFormRules, FieldAndKeywordChecks) {
    // The scheme is compared regardless of case and outer blanks are ignored. Plain http gets its
    // own message, while a missing scheme, a missing host or a fragment make the address invalid
    // as a whole.
    const std::pair<const char *, const char *> urls[] = {
        {"", "URL обязателен"},
        {"http://hooks.example.com/q", "URL должен использовать HTTPS"},
        {"HTTPS://hooks.example.com/q", ""},
        {"https:///nohost", "Некорректный URL"},
        {"hooks.example.com/q", "Некорректный URL"},
        {"https://hooks.example.com/q#part", "Некорректный URL"},
        {"  https://hooks.example.com/q  ", ""},
    };
    for (const auto &[url, error] : urls) EXPECT_EQ(outgoingform::urlError(url), QString::fromUtf8(error)) << url;
    EXPECT_EQ(outgoingform::nameError("   "), "Название webhook обязательно");
    // 500 characters still pass and 501 do not.
    EXPECT_EQ(outgoingform::descriptionError(QString(500, 'd')), "");
    EXPECT_EQ(outgoingform::descriptionError(QString(501, 'd')), "Описание не должно превышать 500 символов");

    QStringList twenty;
    for (int i = 0; i < 20; ++i) twenty.append(QStringLiteral("kw%1").arg(i));
    struct Case {
        QStringList held;
        QString typed;
        const char *refusal;
    };
    // The typed word is trimmed and lowercased before it is compared, so " Alert " collides with
    // "alert". In the last row "x" is also too short, which is what shows that the full list is
    // reported first.
    const Case keywords[] = {
        {{}, " Alert ", ""},
        {{"alert"}, " Alert ", "Это слово уже добавлено"},
        {{}, "a", "Минимум 2 символа"},
        {{}, QString(101, 'k'), "Максимум 100 символов"},
        {twenty, "x", "Не более 20 ключевых слов"},  // the count is checked first
    };
    for (const Case &c : keywords) EXPECT_EQ(outgoingform::keywordRefusal(c.held, c.typed), QString::fromUtf8(c.refusal)) << c.typed.toStdString();

    // A stored size from 1 to 50 is kept. Outside that range the slider starts at the default 10
    // and is not pulled to the nearest end: 51 gives 10, not 50.
    const std::pair<qint64, int> sizes[] = {{0, 10}, {51, 10}, {-3, 10}, {1, 1}, {50, 50}, {30, 30}};
    for (const auto &[stored, start] : sizes) EXPECT_EQ(outgoingform::sliderStart(stored), start) << stored;
}

// Both providers share one client, so requests of incoming and outgoing webhooks end up in the
// same record, told apart by their type.
struct WebhookHoldersFixture : ::testing::Test {
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationWebhooksProvider incoming{useCases.webhooks(), nullptr};
    IntegrationOutgoingWebhooksProvider outgoing{useCases.outgoing(), nullptr};

    void listIncoming(const char *json) {
        client.replyWith("integration.webhook.list", QJsonObject{{"webhooks", QJsonArray{jsonObject(json)}}});
        runTask(incoming.loadWebhooksNow("s1"));
    }
    void listOutgoing(const char *json) {
        client.replyWith("integration.outgoing.list", QJsonObject{{"webhooks", QJsonArray{jsonObject(json)}}});
        runTask(outgoing.loadOutgoingWebhooksNow("s1"));
    }
    // Searches from the newest request back, so an earlier one of the same type cannot be picked
    // up. The signed index lets the loop end at -1, also with no requests at all, and the result
    // is then an empty object.
    QJsonObject lastSent(const QString &type) {
        for (qsizetype i = client.requests().size() - 1; i >= 0; --i)
            if (client.requests().at(i).type == type) return client.requests().at(i).payload.value_or(QJsonObject());
        return {};
    }
};

TEST_F(WebhookHoldersFixture, TheListModelSortsRowsAndWordsThemAtTheClocksTime) {
    ManualClock clock(kWebhookNow);
    // The service sends the active webhook first, so finding w2 in row 0 below proves that the
    // model sorts.
    client.replyWith("integration.webhook.list", jsonObject(R"({"webhooks": [
        {"id": "w1", "space_id": "s1", "name": "CI", "last_delivery_at": "2026-03-20T11:55:00Z"},
        {"id": "w2", "space_id": "s1", "name": "Old", "is_active": false, "disabled_reason": "auto_failures",
         "consecutive_failures": 4, "require_signature": false, "icon_emoji": "🚀"}]})"));
    runTask(incoming.loadWebhooksNow("s1"));
    WebhookListModel model{&incoming, &clock};
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows().at(0).id, "w2");
    EXPECT_EQ(model.rows().at(0).secondLine, "Автоотключён: 4 ошибок");
    EXPECT_FALSE(model.rows().at(0).requireSignature);
    EXPECT_EQ(model.rows().at(1).secondLine, "Последняя доставка: 5 мин назад");
    // The new time is read once the deletion has rebuilt the rows: 14:00 minus 11:55 is 2 h 5 min,
    // rounded down to 2 hours.
    clock.advance(std::chrono::hours(2));
    client.replyWith("integration.webhook.delete", QJsonObject{{"deleted", true}});
    ASSERT_TRUE(runTask(incoming.deleteWebhook("w2", "s1")));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).secondLine, "Последняя доставка: 2 ч назад");
}

TEST_F(WebhookHoldersFixture, ClearingTheIconOrEmojiInAnEditClearsItOnTheService) {
    listIncoming(R"({"id": "w1", "space_id": "s1", "name": "CI", "channel_id": "c1", "description": "old",
                     "icon_url": "https://x.example/i.png", "icon_emoji": "🚀"})");
    WebhookFormModel form{&incoming, nullptr};
    form.setSpaceId("s1");
    form.setWebhookId("w1");
    ASSERT_TRUE(form.isEditMode());
    EXPECT_EQ(form.emoji(), "🚀");
    form.tapEmoji("🚀");  // the chosen one: cleared
    // Blanks count as an emptied field, just like the empty description below.
    form.setProperty("iconUrl", "  ");
    form.setProperty("description", "");
    const WebhookChanges cleared = form.changes();
    // An unset optional does not equal a value, so these checks demand a field that is present and
    // empty. That is the difference between clearing a setting and leaving it alone.
    EXPECT_EQ(cleared.iconEmoji, QString());
    EXPECT_EQ(cleared.iconUrl, QString());
    EXPECT_EQ(cleared.description, QString());

    client.replyWith("integration.webhook.update", jsonObject(R"({"webhook": {"id": "w1", "space_id": "s1", "name": "CI"}})"));
    form.submit();
    ASSERT_TRUE(spinUntil([&] { return client.count("integration.webhook.update") == 1 && !form.isSubmitting(); }));
    const QJsonObject sent = lastSent("integration.webhook.update");
    // A missing key would not equal an empty string, so this proves that the clearing really
    // travels in the request.
    EXPECT_EQ(sent.value("icon_url"), "");
    EXPECT_EQ(sent.value("icon_emoji"), "");

    // The counterpart: w2 was saved without an icon or emoji, so empty fields are no change.
    listIncoming(R"({"id": "w2", "space_id": "s1", "name": "Bare", "channel_id": "c1"})");
    WebhookFormModel bare{&incoming, nullptr};
    bare.setWebhookId("w2");
    EXPECT_FALSE(bare.changes().iconUrl.has_value()) << "nothing to clear: nothing sent";
    EXPECT_FALSE(bare.changes().iconEmoji.has_value());
}

TEST_F(WebhookHoldersFixture, TheIncomingFormsCreateHandsOverTheOneTimeValues) {
    WebhookFormModel form{&incoming, nullptr};
    form.setSpaceId("s1");
    form.setProperty("name", "   ");
    form.chooseChannel("c1", "general");
    EXPECT_FALSE(form.canSubmit()) << "a blank name";
    form.setProperty("name", " CI ");
    // A sign followed by a variation selector, two code units that must reach the service
    // together.
    form.tapEmoji(QStringLiteral("\u26A0\uFE0F"));
    form.setProperty("requireSignature", false);
    ASSERT_TRUE(form.canSubmit());
    client.replyWith("integration.webhook.create", jsonObject(R"({"webhook": {"id": "w9", "space_id": "s1", "name": "CI",
        "require_signature": false}, "webhook_url": "https://q.example/in/w9/tok", "signing_secret": "whsec_1"})"));
    QStringList handed;
    // The arguments are gathered in one list, so that two swapped strings would be caught; the
    // flag becomes a word to fit in.
    QObject::connect(&form, &WebhookFormModel::created,
                     [&](const QString &name, const QString &url, const QString &secret, const QString &id, const QString &channel,
                         bool requireSignature) { handed = {name, url, secret, id, channel, requireSignature ? "hmac" : "token"}; });
    form.submit();
    ASSERT_TRUE(spinUntil([&] { return !handed.isEmpty(); }));
    // "general" is not in the service's answer: it comes from chooseChannel above.
    EXPECT_EQ(handed, (QStringList{"CI", "https://q.example/in/w9/tok", "whsec_1", "w9", "general", "token"}));
    const QJsonObject sent = lastSent("integration.webhook.create");
    EXPECT_EQ(sent.value("name"), "CI");
    EXPECT_EQ(sent.value("icon_emoji"), QStringLiteral("\u26A0\uFE0F"));
    // An empty description is left out when creating, whereas an edit sends it as an empty text to
    // clear the old one.
    EXPECT_FALSE(sent.contains("description"));
    // The comparison also fails if the key is missing, so the switched-off check has to be sent
    // explicitly.
    EXPECT_EQ(sent.value("require_signature"), false);
}

TEST_F(WebhookHoldersFixture, TheOutgoingFormsTriggerFollowsItsEvents) {
    OutgoingWebhookFormModel form{&outgoing, nullptr, nullptr};
    EXPECT_EQ(form.eventTypes(), QList<ET>{ET::messageCreated});
    EXPECT_TRUE(form.supportsTrigger());
    form.setTriggerIndex(2);
    EXPECT_TRUE(form.addKeyword(" Deploy "));
    // The first word was stored trimmed and lowercased, which makes this one a duplicate.
    EXPECT_FALSE(form.addKeyword("deploy"));
    EXPECT_EQ(form.keywordError(), "Это слово уже добавлено");
    EXPECT_FALSE(form.addKeyword("   ")) << "blanks do nothing";
    EXPECT_EQ(form.keywordError(), "Это слово уже добавлено") << "and leave the message as it was";
    // Going to another mode and back is enough to lose the word added above.
    form.setTriggerIndex(1);
    form.setTriggerIndex(2);
    EXPECT_TRUE(form.keywords().isEmpty()) << "another mode starts from its empty settings";
    form.addKeyword("deploy");
    // Adding an event without a trigger does no harm as long as messageCreated is still chosen.
    form.toggleEventType(static_cast<int>(ET::reactionAdded));
    EXPECT_EQ(form.draft().trigger, TriggerMode::keywords);
    // Only reactionAdded is left, and it takes no trigger, so the draft falls back to the
    // unfiltered one.
    form.toggleEventType(static_cast<int>(ET::messageCreated));
    EXPECT_FALSE(form.supportsTrigger());
    EXPECT_EQ(form.draft().trigger, TriggerMode::all) << "the trigger that is sent";
    form.toggleEventType(static_cast<int>(ET::messageCreated));
    EXPECT_EQ(form.triggerIndex(), 0) << "lost once no event took it";
    // With messageCreated back from the step before, both events are now switched off one after
    // the other.
    form.toggleEventType(static_cast<int>(ET::messageCreated));
    form.toggleEventType(static_cast<int>(ET::reactionAdded));
    EXPECT_FALSE(form.canSubmit()) << "no event";
}

TEST_F(WebhookHoldersFixture, TheContextSliderStartsInsideItsRange) {
    // The stored size 0 lies outside the slider's range of 1 to 50, so the form starts at 10.
    listOutgoing(R"({"id": "o1", "space_id": "s1", "name": "Out", "url": "https://r.example/h", "event_types": ["MESSAGE_CREATED"],
                     "include_context": false, "context_size": 0})");
    OutgoingWebhookFormModel form{&outgoing, nullptr, nullptr};
    form.setSpaceId("s1");
    form.setWebhookId("o1");
    EXPECT_EQ(form.contextSize(), 10);
    form.setProperty("includeContext", true);
    // The user never moved the slider; turning the context on has to send the 10 that is shown,
    // not the stored 0.
    EXPECT_EQ(form.changes().contextSize, 10) << "a save with context on sends a size the service takes";
}

TEST_F(WebhookHoldersFixture, AWebhookCreatedWithTheSwitchOffIsNotActive) {
    OutgoingWebhookFormModel form{&outgoing, nullptr, nullptr};
    form.setSpaceId("s1");
    form.setProperty("name", "Out");
    form.setProperty("url", "https://r.example/h");
    form.setProperty("active", false);
    // The service answers the creation with an active webhook although the switch is off, so a
    // second request has to turn it off.
    client.replyWith("integration.outgoing.create", jsonObject(R"({"webhook": {"id": "o2", "space_id": "s1", "name": "Out",
        "is_active": true}, "signing_secret": "whsec_2"})"));
    client.replyWith("integration.outgoing.update",
                     jsonObject(R"({"webhook": {"id": "o2", "space_id": "s1", "name": "Out", "is_active": false}})"));
    QString secret;
    QObject::connect(&form, &OutgoingWebhookFormModel::created, [&](const QString &, const QString &s) { secret = s; });
    // An empty list is loaded first, so the new webhook is the single entry that the last checks
    // find.
    client.replyWith("integration.outgoing.list", QJsonObject{{"webhooks", QJsonArray{}}});
    runTask(outgoing.loadOutgoingWebhooksNow("s1"));
    form.submit();
    ASSERT_TRUE(spinUntil([&] { return !secret.isEmpty(); }));
    EXPECT_EQ(secret, "whsec_2");
    // Checked without another wait: the update must already have been sent when the form hands
    // over the secret.
    ASSERT_EQ(client.count("integration.outgoing.update"), 1);
    EXPECT_EQ(lastSent("integration.outgoing.update").value("is_active"), false);
    ASSERT_EQ(outgoing.webhooks().size(), 1);
    // The provider holds the state from the update's answer, not the active one from the creation.
    EXPECT_FALSE(outgoing.webhooks().first().isActive);
}

TEST_F(WebhookHoldersFixture, TheRevealMasksTheAddressUntilAskedAndCopiesTheRealValues) {
    WebhookSecretRevealModel reveal{&incoming};
    reveal.setApplicationActive(true);
    reveal.setProperty("webhookName", "CI");
    reveal.setProperty("webhookUrl", "https://q.example/in/w1/tok");
    reveal.setProperty("signingSecret", "whsec_9");
    // The same fixed mask stands for both values, whatever their length.
    const QString mask(32, QChar(0x2022));
    EXPECT_EQ(reveal.shownUrl(), mask) << "the address carries the token";
    EXPECT_EQ(reveal.shownSecret(), mask);
    reveal.copyUrl();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://q.example/in/w1/tok");
    reveal.toggleUrlVisible();
    EXPECT_EQ(reveal.shownUrl(), "https://q.example/in/w1/tok");
    // The background masks a value without resetting its toggle. Address and secret have separate
    // toggles, so revealing one leaves the other hidden.
    reveal.setApplicationActive(false);
    EXPECT_EQ(reveal.shownUrl(), mask);
    reveal.setApplicationActive(true);
    EXPECT_EQ(reveal.shownUrl(), "https://q.example/in/w1/tok");
    EXPECT_EQ(reveal.shownSecret(), mask) << "the secret was never asked for";
    EXPECT_EQ(reveal.headline(), "Webhook \"CI\" создан");
    // For a rotated outgoing secret, the title and the confirmation speak of the signing secret
    // alone.
    reveal.setProperty("outgoing", true);
    reveal.setProperty("rotation", true);
    EXPECT_EQ(reveal.title(), "Secret обновлён");
    EXPECT_EQ(reveal.confirmText(), "Я сохранил signing secret");
}

TEST_F(WebhookHoldersFixture, AnIncomingLogTabLoadsWhenItBecomesCurrentByAnyMeans) {
    // The status depends on the filter asked for, 401 for "failed" and 200 otherwise, so a row
    // tells which request filled its tab.
    client.setHandler("integration.webhook.logs", [](const FakeWebSocketClient::Request &r) {
        const QString filter = r.payload->value("filter").toString();
        const int status = filter == "failed" ? 401 : 200;
        return QJsonObject{{"type", "integration.webhook.logs.response"},
                           {"payload", QJsonObject{{"logs", QJsonArray{QJsonObject{{"http_status", status}, {"response_ms", 3}}}}}}};
    });
    WebhookDeliveryLogsModel logs{&incoming};
    logs.setProperty("webhookId", "w1");
    logs.setProperty("spaceId", "s1");
    // No load is called: making the tab current is what starts it.
    logs.setCurrentIndex(0);
    ASSERT_TRUE(spinUntil([&] { return logs.hasList(0); }));
    logs.setCurrentIndex(2);  // not through a tab press
    ASSERT_TRUE(spinUntil([&] { return logs.hasList(2); }));
    EXPECT_EQ(logs.rows(2)->rows().first().title, "HTTP 401") << "the answer lands in its own filter's tab";
    EXPECT_EQ(logs.rows(0)->rows().first().title, "HTTP 200");
    // Tab 1 was never current and so was never asked for.
    EXPECT_FALSE(logs.hasList(1));
    logs.setCurrentIndex(0);
    logs.setCurrentIndex(2);
    // Gives an unwanted repeat the chance to go out before the requests are counted; the two
    // expected ones belong to tabs 0 and 2.
    pumpEvents();
    EXPECT_EQ(client.count("integration.webhook.logs"), 2) << "a loaded tab is not loaded again";
}

TEST_F(WebhookHoldersFixture, AnOlderOutgoingLogLoadNeverReplacesANewerOne) {
    // Echoes the filter as the event type, which turns up as the row's title and so names the load
    // that the row came from.
    client.setHandler("integration.outgoing.list_deliveries", [](const FakeWebSocketClient::Request &r) {
        const QString filter = r.payload->value("filter").toString();
        return QJsonObject{{"type", "integration.outgoing.list_deliveries.response"},
                           {"payload", QJsonObject{{"deliveries", QJsonArray{QJsonObject{{"event_type", filter}, {"status", "delivered"}}}}}}};
    });
    // Holding the answers back lets the test choose the order in which they arrive.
    client.holdReplies("integration.outgoing.list_deliveries");
    OutgoingDeliveryLogsModel logs{&outgoing};
    logs.setProperty("webhookId", "o1");
    logs.setProperty("spaceId", "s1");
    logs.load();                 // "all"
    logs.setFilterIndex(2);      // "failed", while "all" is still out
    // Both requests must be out before one is released, or newest and oldest would be the same.
    ASSERT_TRUE(spinUntil([&] { return client.heldCount("integration.outgoing.list_deliveries") == 2; }));
    client.releaseNewest("integration.outgoing.list_deliveries");
    ASSERT_TRUE(spinUntil([&] { return logs.rows()->rowCount() == 1; }));
    EXPECT_EQ(logs.rows()->rows().first().title, "failed");
    // Loading is over with the newest answer, although the older request is still out.
    EXPECT_FALSE(logs.loading());
    client.releaseOldest("integration.outgoing.list_deliveries");
    pumpEvents();
    EXPECT_EQ(logs.rows()->rows().first().title, "failed") << "the older load for all deliveries came last and is dropped";

    // The other order: "failed" is asked for again, then "all", and this time the older answer
    // arrives first. It must not end the loading state, because the list that the user chose is
    // still on its way.
    logs.load();
    logs.setFilterIndex(0);
    ASSERT_TRUE(spinUntil([&] { return client.heldCount("integration.outgoing.list_deliveries") == 2; }));
    client.releaseOldest("integration.outgoing.list_deliveries");
    pumpEvents();
    EXPECT_TRUE(logs.loading()) << "the spinner waits for the current load";
    client.releaseNewest("integration.outgoing.list_deliveries");
    ASSERT_TRUE(spinUntil([&] { return !logs.loading(); }));
    EXPECT_EQ(logs.rows()->rows().first().title, "all");
}

} // namespace
