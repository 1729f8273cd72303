// The rules behind the bot screens: texts, the form's checks and what an update sends, the token
// reveal's masking and leaving, and the error mapper.
#include "presentation/utils/bot_texts.h"
#include "presentation/utils/integration_error_mapper.h"
#include "presentation/utils/integration_list_state.h"
#include "presentation/widgets/integration/bot_form_model.h"
#include "presentation/widgets/integration/bot_token_reveal_model.h"
#include "presentation/widgets/integration/channel_multi_select_model.h"
#include "domain/entities/conversation.h"

#include "async_helpers.h"
#include "integration_holders.h"
#include "json_helpers.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;
using ET = OutgoingWebhookEventType;

namespace {

// Pins down the texts and form rules of the bot screens with exact Russian strings and small
// literal inputs, without loading a screen. The text, mapper and list-state tests call plain
// functions. BotFormRules puts a BotFormModel over a real provider fed by a scripted client, so a
// saved bot travels from JSON through the provider into the form and comes back out as changes().
// In those tests the reply is scripted before the call that asks for it. The token reveal and
// channel sheet models are driven directly through their properties and setters.
TEST(BotScreenTexts, CountsSummariesAndDates) {
    const std::pair<int, const char *> words[] = {{1, "канал выбран"},     {3, "канала выбрано"},  {5, "каналов выбрано"},
                                                  {11, "каналов выбрано"}, {21, "канал выбран"},    {22, "канала выбрано"},
                                                  {112, "каналов выбрано"}, {14, "каналов выбрано"}};
    // The Russian form depends on the last two digits before the last one: 21 ends in 1 and takes
    // the singular, but 11, 14 and 112 (ending in 12) take the plural for many.
    for (const auto &[count, word] : words) EXPECT_EQ(bottexts::channelsWord(count), QString::fromUtf8(word)) << count;

    // Five channels are two more than the summary names, and ids differ from names so that a raw
    // id leaking into the text would show.
    QList<Conversation> channels;
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        Conversation c;
        c.id = QStringLiteral("id-") + name;
        c.name = name;
        channels.append(c);
    }
    EXPECT_EQ(bottexts::channelSummary({}, channels), "Все текстовые каналы");
    // Neither id is among the channels, so there is no name to print and the summary falls back to
    // the number chosen.
    EXPECT_EQ(bottexts::channelSummary({"x", "y"}, channels), "2 выбрано");
    // Names follow the order of the choice, not of the channel list, and an id without a channel
    // is dropped when others resolve.
    EXPECT_EQ(bottexts::channelSummary({"id-B", "gone", "id-A"}, channels), "B, A");
    // Three names are printed and the rest is counted: 5 - 3 = 2.
    EXPECT_EQ(bottexts::channelSummary({"id-A", "id-B", "id-C", "id-D", "id-E"}, channels), "A, B, C и ещё 2");

    BotAccount bot;
    bot.name = "deploy-bot";
    EXPECT_EQ(bottexts::cardSubtitle(bot), "deploy-bot · Нет сообщений");
    bot.messageCount = 12;
    EXPECT_EQ(bottexts::cardSubtitle(bot), "deploy-bot · 12 сообщ.");
    // One minute before midnight in local time: a conversion to another zone on the way could move
    // the date by a day.
    EXPECT_EQ(bottexts::createdDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))), "05.03.2025");
}

TEST(IntegrationErrorMapper, FirstFragmentWinsIgnoringCaseAndBlanks) {
    // Pairs of service message and shown text. The "bot not found: rate limit" row holds two known
    // fragments, so it fixes their priority. The "is required" rows echo the service's text
    // untouched, trailing blank included, and a text without a known fragment passes through as it
    // is.
    const std::pair<const char *, const char *> rows[] = {
        {"PERMISSION DENIED for you", "Только администраторы могут управлять webhook и ботами."},
        {"admin access required", "Только администраторы могут управлять webhook и ботами."},
        {"not a member of this space", "Вы не участник этого пространства."},
        {"Integration service unavailable", "Сервис интеграций временно недоступен. Попробуйте позже."},
        {"  bot not found  ", "Бот не найден или находится в другом пространстве."},
        {"conversation not found", "Канал не найден или находится в другом пространстве."},
        {"space_id is required", "Внутренняя ошибка: не передан обязательный параметр (space_id is required)."},
        {"Webhook_id is required ", "Внутренняя ошибка: не передан обязательный параметр (Webhook_id is required )."},
        {"hit the Rate Limit", "Слишком много запросов. Попробуйте через несколько секунд."},
        {"too many requests", "Слишком много запросов. Попробуйте через несколько секунд."},
        {"bot not found: rate limit", "Бот не найден или находится в другом пространстве."},
        {"Не удалось удалить", "Не удалось удалить"},
        {"", ""},
    };
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(IntegrationErrorMapper::map(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    // An empty message maps to an empty text, which would leave the user with a blank error; the
    // caller's fallback takes its place.
    EXPECT_EQ(IntegrationErrorMapper::mapOrFallback("", "Ошибка удаления бота"), "Ошибка удаления бота");
}

TEST(IntegrationListState, AFailureHidesTheListOnlyWhenThereIsNone) {
    struct Case {
        bool loading, error, entries;
        const char *state;
    };
    // Loading outranks both other flags. After that, existing entries outrank an error, so "error"
    // needs a failure with nothing to show, and "empty" needs neither failure nor entries.
    const Case cases[] = {{true, true, true, "loading"},  {false, true, true, "list"}, {false, true, false, "error"},
                          {false, false, false, "empty"}, {false, false, true, "list"}};
    for (const Case &c : cases) EXPECT_EQ(integrationlist::stateOf(c.loading, c.error, c.entries), c.state);
}

struct BotFormRules : ::testing::Test {
    // Declaration order matters here: members are built from top to bottom, and the use cases take
    // client and logger while the provider takes the use cases.
    FakeWebSocketClient client;
    ApiLogger logger;
    IntegrationUseCaseSet useCases{client, logger};
    IntegrationBotsProvider bots{useCases.bots(), useCases.loadCommands, nullptr};

    // Puts one saved bot into the provider, as an edit form needs one to start from and to compare
    // against.
    void listBot(const char *json) {
        client.replyWith("integration.bot.list", QJsonObject{{"bots", QJsonArray{jsonObject(json)}}});
        runTask(bots.loadBotsNow("s1"));
    }
};

TEST_F(BotFormRules, FieldChecks) {
    // A hyphen may stand inside a name but not at either end, and a single letter is enough.
    // Blanks alone count as a missing name, not as wrong characters.
    const std::pair<const char *, const char *> names[] = {
        {"Bot", "Только строчные буквы, цифры и дефисы"}, {"-bot", "Только строчные буквы, цифры и дефисы"},
        {"bot-", "Только строчные буквы, цифры и дефисы"}, {"a", ""}, {"deploy-bot-2", ""},
        {"   ", "Системное имя обязательно"},
    };
    for (const auto &[name, error] : names) EXPECT_EQ(botform::nameError(name), QString::fromUtf8(error)) << name;
    // One character past the limit of 32.
    EXPECT_EQ(botform::nameError(QString(33, 'a')), "Максимум 32 символа");
    EXPECT_EQ(botform::avatarUrlError(""), "");
    EXPECT_EQ(botform::avatarUrlError("ftp://x.example/a.png"), "Введите корректный URL");
    EXPECT_EQ(botform::avatarUrlError("http://x.example/a.png"), "");
    // Plain http, an address with a fragment and an empty one are refused with the same text. The
    // avatar check above is looser: it takes http and an empty value.
    for (const char *url : {"http://x.example/h", "https://x.example/h#f", ""})
        EXPECT_EQ(botform::webhookUrlError(BotEventDeliveryMode::webhook, url), "Введите HTTPS URL webhook") << url;
    EXPECT_EQ(botform::webhookUrlError(BotEventDeliveryMode::poll, ""), "");
}

TEST_F(BotFormRules, ANewBotAndTheModeSwitch) {
    BotFormModel form{&bots, nullptr};
    EXPECT_EQ(form.mode(), BotEventDeliveryMode::poll);
    EXPECT_EQ(form.eventTypes(), QList<ET>{ET::messageCreated});
    EXPECT_EQ(form.channelPickerText(), "Все каналы пространства");
    // Toggling the one default event off leaves none, which poll mode does not accept for a new
    // bot.
    form.toggleEventType(static_cast<int>(ET::messageCreated));
    EXPECT_TRUE(form.requiresEventTypeSelection());
    EXPECT_FALSE(form.canSubmit());
    form.setModeIndex(2);  // none
    EXPECT_FALSE(form.requiresEventTypeSelection());
    // No name has been set, yet submitting is allowed: the missing event alone was blocking it,
    // and mode none needs no event.
    EXPECT_TRUE(form.canSubmit());
    form.setModeIndex(1);  // webhook: a new bot gets the default event back
    EXPECT_EQ(form.eventTypes(), QList<ET>{ET::messageCreated});
    form.setChannelIds({"c1", "c2", "c3"});
    EXPECT_EQ(form.channelPickerText(), "3 канала выбрано");
}

TEST_F(BotFormRules, AnEditSendsOnlyTheDeliverySettingsThatChanged) {
    // The empty event_types list is the point of this bot: it is a saved state that the form must
    // neither refuse nor fill in on its own.
    listBot(R"({"id": "b1", "space_id": "s1", "name": "bot", "event_delivery_mode": "poll", "event_types": [],
                "channel_ids": ["c1", "c2"]})");
    BotFormModel form{&bots, nullptr};
    form.setSpaceId("s1");
    form.setBotId("b1");
    EXPECT_TRUE(form.isEditMode());
    EXPECT_TRUE(form.preservesExistingEventTypes()) << "saved with no events: kept as they are";
    EXPECT_FALSE(form.requiresEventTypeSelection());
    form.setProperty("name", "renamed");
    const BotChanges nameOnly = form.changes();
    EXPECT_EQ(nameOnly.name, "renamed");
    // The optionals are tested for presence, not content, so a present but empty list would fail
    // here too. An unset field means that the setting was not changed.
    EXPECT_FALSE(nameOnly.eventDeliveryMode || nameOnly.eventTypes || nameOnly.channelIds || nameOnly.webhookUrl);

    form.setChannelIds({"c2", "c1"});
    EXPECT_EQ(form.changes().channelIds, (QStringList{"c2", "c1"})) << "another order is a change";

    form.setModeIndex(1);  // webhook: no default for a bot saved with events of its own choice
    EXPECT_TRUE(form.eventTypes().isEmpty());
    // The allowance for a bot saved without events ends when the mode changes: the list is still
    // empty, but now it blocks the submit.
    EXPECT_TRUE(form.requiresEventTypeSelection());
    EXPECT_FALSE(form.canSubmit());
}

TEST_F(BotFormRules, AHiddenEventTypeStaysThroughToggles) {
    // MEMBER_JOINED comes from the saved bot and is never toggled here. Since changes() carries
    // the whole list and not a difference, dropping it would unsubscribe the bot from it.
    listBot(R"({"id": "b1", "space_id": "s1", "name": "bot", "event_delivery_mode": "poll", "event_types": ["MEMBER_JOINED"]})");
    BotFormModel form{&bots, nullptr};
    form.setBotId("b1");
    form.toggleEventType(static_cast<int>(ET::reactionAdded));
    EXPECT_EQ(form.changes().eventTypes, (QList<ET>{ET::memberJoined, ET::reactionAdded}));
    // Toggling an event that is present removes it and leaves the others in place; an absent one
    // is appended at the end, as above.
    EXPECT_EQ(botform::toggled({ET::memberJoined, ET::reactionAdded}, ET::reactionAdded), QList<ET>{ET::memberJoined});
}

TEST_F(BotFormRules, AFailedCreateShowsTheHoldersErrorAndKeepsTheForm) {
    listBot(R"({"id": "b0", "space_id": "s1", "name": "old"})");
    BotFormModel form{&bots, nullptr};
    form.setSpaceId("s1");
    form.setProperty("name", "new-bot");
    client.replyError("integration.bot.create", "bot name already exists");
    QString token;
    // The token is written only by the created signal, so it doubles as the sign that a creation
    // was reported.
    QObject::connect(&form, &BotFormModel::created, [&](const QString &, const QString &t) { token = t; });
    form.submit();
    // The submit runs asynchronously; waiting for its end and its error together lets the checks
    // below see the settled form.
    ASSERT_TRUE(spinUntil([&] { return !form.isSubmitting() && !form.formError().isEmpty(); }));
    EXPECT_EQ(form.formError(), "bot name already exists");
    EXPECT_TRUE(token.isEmpty());

    client.replyWith("integration.bot.create", jsonObject(R"({"bot": {"id": "b2", "space_id": "s1", "name": "new-bot"}, "token": "t-1"})"));
    // The same form is sent again without filling it in, which works only if the failure kept its
    // fields. Success must also clear the old error.
    form.submit();
    ASSERT_TRUE(spinUntil([&] { return !token.isEmpty(); }));
    EXPECT_EQ(token, "t-1");
    EXPECT_TRUE(form.formError().isEmpty());
}

TEST(BotTokenReveal, MasksCopiesAndAsksBeforeLeaving) {
    BotTokenRevealModel reveal;
    reveal.setApplicationActive(true);
    reveal.setProperty("botName", "Deploy");
    reveal.setProperty("token", "qvb_secret");
    reveal.setProperty("deliveryMode", "poll");
    // The mask is 32 bullets whatever the token: "qvb_secret" has 10 characters, so the mask does
    // not give away its length.
    EXPECT_EQ(reveal.shownToken(), QString(32, QChar(0x2022)));
    EXPECT_EQ(reveal.headline(), "Бот \"Deploy\" создан");
    EXPECT_FALSE(reveal.showsMissingSecretHint());
    EXPECT_FALSE(reveal.canFinish()) << "Готово waits for the tick";
    reveal.copyToken();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "qvb_secret") << "the real value, though masked";
    EXPECT_TRUE(reveal.tokenCopied());
    reveal.toggleTokenVisible();
    EXPECT_EQ(reveal.shownToken(), "qvb_secret");
    // Being in the background masks the token without touching the toggle, so the return to the
    // foreground needs no second tap.
    reveal.setApplicationActive(false);
    EXPECT_EQ(reveal.shownToken(), QString(32, QChar(0x2022))) << "masked while in the background";
    reveal.setApplicationActive(true);
    EXPECT_EQ(reveal.shownToken(), "qvb_secret") << "and shown again as it was toggled";
    reveal.setConfirmed(true);
    EXPECT_TRUE(reveal.canFinish());
    // Taking the tick back brings the question on leaving back as well.
    reveal.setConfirmed(false);
    EXPECT_FALSE(reveal.mayLeaveWithoutAsking());
}

TEST(BotTokenReveal, VariantsByModeSecretAndRegeneration) {
    struct Case {
        const char *why;
        const char *mode;
        const char *secret;
        bool regeneration;
        bool secretField, hint;
        const char *confirm;
    };
    // A secret made of blanks counts as missing. The hint needs webhook mode without a secret, so
    // poll and a regeneration with no mode stay without it, and the confirm text mentions the
    // signing secret only where there is one.
    const Case cases[] = {
        {"webhook with a secret", "webhook", "whsec_1", false, true, false, "Я сохранил токен и signing secret"},
        {"webhook without a secret", "webhook", "  ", false, false, true, "Я сохранил токен"},
        {"poll", "poll", "", false, false, false, "Я сохранил токен"},
        {"a regeneration", "", "", true, false, false, "Я сохранил токен"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh model per row keeps one row's properties from leaking into the next.
        BotTokenRevealModel reveal;
        reveal.setProperty("token", "t");
        reveal.setProperty("deliveryMode", c.mode);
        reveal.setProperty("signingSecret", c.secret);
        reveal.setProperty("regeneration", c.regeneration);
        EXPECT_EQ(reveal.hasWebhookSecret(), c.secretField);
        EXPECT_EQ(reveal.showsMissingSecretHint(), c.hint);
        EXPECT_EQ(reveal.confirmText(), QString::fromUtf8(c.confirm));
        EXPECT_EQ(reveal.title(), c.regeneration ? "Токен обновлён" : "Бот создан");
    }
}

TEST(BotTokenReveal, AnEmptyTokenIsShownAsMissingNotAsASecretToConfirm) {
    BotTokenRevealModel reveal;
    reveal.setApplicationActive(true);
    reveal.setProperty("token", "");
    EXPECT_FALSE(reveal.hasToken());
    EXPECT_EQ(reveal.shownToken(), "Токен не пришёл в ответе сервиса");
    EXPECT_TRUE(reveal.canFinish()) << "nothing to save, nothing to confirm";
    // A known value goes in first, so that a copy of the empty token would be noticed.
    QGuiApplication::clipboard()->setText("before");
    reveal.copyToken();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "no empty value is copied";
    EXPECT_FALSE(reveal.tokenCopied());
}

TEST(ChannelSheet, ChoiceOrderSearchAndConfirmText) {
    ChannelMultiSelectModel sheet;
    sheet.setChannels({QVariantMap{{"id", "c1"}, {"name", "General"}}, QVariantMap{{"id", "c2"}, {"name", "random"}}});
    // "gone" is not among the offered channels and appears twice: it has to survive, once, and
    // keep its place.
    sheet.setSelectedIds({"gone", "c2", "gone"});
    EXPECT_EQ(sheet.selectedIds(), (QStringList{"gone", "c2"})) << "duplicates merged, order kept";
    EXPECT_EQ(sheet.confirmText(), "Готово (2)") << "an id that is not offered still counts";
    // "gen" finds "General" regardless of case. Blanks alone, further down, act as no filter.
    sheet.setQuery("gen");
    ASSERT_EQ(sheet.visibleChannels().size(), 1);
    sheet.setQuery("   ");
    EXPECT_EQ(sheet.visibleChannels().size(), 2);
    // c2 was chosen and is removed; c1 was not and goes to the end, behind the id that is not
    // offered.
    sheet.toggle("c2");
    sheet.toggle("c1");
    EXPECT_EQ(sheet.selectedIds(), (QStringList{"gone", "c1"}));
    // Clearing also drops the id that is not offered, and an empty choice stands for all channels.
    sheet.clear();
    EXPECT_EQ(sheet.confirmText(), "Все каналы");
}

} // namespace
