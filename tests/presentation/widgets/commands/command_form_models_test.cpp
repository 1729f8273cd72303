/*
 * Drives the poll and reminder forms through their setters and submit(), then compares the exact
 * command text, error and signals that come out. A successful submit leaves a result, while a
 * failed one leaves an error that the next edit clears. The poll tests need only the model itself.
 * The reminder tests add a message provider, a scripted client and a manual clock, because the
 * member search waits for a pause in typing: the clock has to pass the delay and the events have
 * to be pumped before results appear.
 */
#include "presentation/widgets/commands/poll_command_form_model.h"
#include "presentation/widgets/commands/remind_command_form_model.h"
#include "presentation/widgets/commands/slash_command_form_result.h"

#include "presentation/providers/messages_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

// Backslashes have to be escaped before quotes, or in one pass. Done the other way round, a quote
// would first become \" and then \\", where the backslash is escaped and the quote ends the
// argument early. A line break inside the text turns into one space, and blank text still gives a
// pair of quotes, so the argument keeps its place in the command.
TEST(QuoteCommandArg, EscapesTrimsAndJoinsLines) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"\"hi\"", "\"\\\"hi\\\"\""},  // eight characters: " \ " h i \ " "
        {"  two words  ", "\"two words\""},
        {"line one\nline two", "\"line one line two\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},  // a backslash before a quote: both escaped, the quote's own once
        {"", "\"\""},
        {"\n  \n", "\"\""},
    };
    for (const auto &c : cases) {
        // Names the input in a failure message, since every case fails on the same line.
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(quoteCommandArg(c.in), c.out);
    }
    // Counts characters so the check doesn't hang on reading the escapes above correctly: four
    // typed, two backslashes added and two outer quotes make eight.
    EXPECT_EQ(quoteCommandArg("\"hi\"").size(), 8);
}

namespace {

// An empty error marks a case that must succeed, and only then is the text compared.
struct PollCase {
    const char *name;
    QString question;
    QStringList options;  // the fields, in order (more than two are added first)
    QString error;        // empty: a result
    QString text;
};

} // namespace

TEST(PollCommandForm, BuildsTheCommandOrTellsWhatIsMissing) {
    const PollCase cases[] = {
        {"blanks around, an empty field dropped", "  Where?  ", {" Here ", "", "  There"}, "", "/poll \"Where?\" \"Here\" \"There\""},
        {"two filled of three", "Q", {"a", "b", ""}, "", "/poll \"Q\" \"a\" \"b\""},
        {"quotes inside", "Say \"hi\"?", {"yes", "no"}, "", "/poll \"Say \\\"hi\\\"?\" \"yes\" \"no\""},
        {"no question", "   ", {"a", "b"}, "Введите вопрос", ""},
        {"the question checked first", "", {"", ""}, "Введите вопрос", ""},
        {"one filled of ten", "Q", {"a", "", "", "", "", "", "", "", " ", ""}, "Добавьте минимум 2 варианта", ""},
        {"blank options only", "Q", {" ", "\n"}, "Добавьте минимум 2 варианта", ""},
    };
    for (const PollCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so no option fields, error or result carry over from the one
        // before.
        PollCommandFormModel form;
        QSignalSpy completed(&form, &PollCommandFormModel::completed);
        // Question and options go in with their blanks, as a user would type them. The trimming
        // and the dropping of empty fields are the form's work, and blank fields don't count
        // towards the two that are needed.
        form.setQuestion(c.question);
        while (form.optionCount() < c.options.size()) form.addOption();
        // The form starts with two fields, so the loop above adds one for a case with three
        // options, eight for the case with ten, and none for the rest.
        for (int i = 0; i < c.options.size(); ++i) form.setOption(i, c.options.at(i));
        const bool ok = form.submit();
        EXPECT_EQ(ok, c.error.isEmpty());
        EXPECT_EQ(form.error(), c.error);
        if (c.error.isEmpty()) {
            // Stops the test here if there is no result, because the next lines read through it.
            ASSERT_TRUE(form.result());
            EXPECT_EQ(form.result()->text, c.text);
            EXPECT_FALSE(form.result()->mentionDetails) << "a poll mentions nobody";
            EXPECT_EQ(completed.count(), 1);
        } else {
            EXPECT_FALSE(form.result());
            EXPECT_EQ(completed.count(), 0);
        }
    }
}

TEST(PollCommandForm, KeepsTwoToTenOptionsAndRenumbersTheRest) {
    PollCommandFormModel form;
    // The rows belong to the form, so this reference is good only while the form lives.
    PollOptionListModel &rows = *form.options();
    EXPECT_EQ(form.optionCount(), 2);
    EXPECT_FALSE(form.canRemoveOption());
    // At the minimum the call is ignored; it neither empties the field nor takes the row away.
    form.removeOption(0);
    EXPECT_EQ(form.optionCount(), 2) << "never fewer than two";

    // Starting from two, the first eight calls add a field and the last four are ignored.
    for (int i = 0; i < 12; ++i) form.addOption();
    EXPECT_EQ(form.optionCount(), 10) << "never more than ten";
    EXPECT_FALSE(form.canAddOption());
    EXPECT_TRUE(form.canRemoveOption());

    // Two neighbouring rows get different texts, so it shows whether the right one goes and the
    // next moves up with its text.
    form.setOption(2, "third");
    form.setOption(3, "fourth");
    // The spies start after the filling, so they count only what the one removal emits.
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy relabelled(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    form.removeOption(2);
    EXPECT_EQ(form.optionCount(), 9);
    ASSERT_EQ(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first removed row; argument 0 is the parent.
    EXPECT_EQ(removed.first().at(1).toInt(), 2);
    // A reset would make a view rebuild its fields, and the one being typed in could lose its
    // focus.
    EXPECT_EQ(reset.count(), 0) << "one row goes; the others keep their fields";
    // Labels follow the position, so after row 2 goes the seven rows from 2 to 8 all need a new
    // one. A single signal covers the whole range.
    EXPECT_EQ(relabelled.count(), 1);
    EXPECT_EQ(rows.data(rows.index(2), PollOptionListModel::OptionTextRole).toString(), "fourth");
    EXPECT_EQ(rows.data(rows.index(2), PollOptionListModel::LabelRole).toString(), "Вариант 3");
    EXPECT_EQ(rows.data(rows.index(8), PollOptionListModel::LabelRole).toString(), "Вариант 9");
    EXPECT_TRUE(form.canAddOption());
}

TEST(PollCommandForm, TypingClearsTheErrorAndAttachmentsBlockTheSubmit) {
    PollCommandFormModel form;
    // Nothing is filled in, so both the question and the options are missing; the question is
    // reported first.
    form.submit();
    EXPECT_EQ(form.error(), "Введите вопрос");
    form.setQuestion("Q");
    EXPECT_EQ(form.error(), "") << "the question";
    form.submit();
    EXPECT_EQ(form.error(), "Добавьте минимум 2 варианта");
    // One option is still too few to submit. The error goes because something was edited, not
    // because the form became valid.
    form.setOption(1, "b");
    EXPECT_EQ(form.error(), "") << "an option";

    form.setOption(0, "a");
    // The form is otherwise complete here, so the attachments alone are what stops it.
    form.setHasAttachments(true);
    EXPECT_FALSE(form.canSubmit());
    EXPECT_FALSE(form.submit());
    EXPECT_FALSE(form.result()) << "a command cannot carry attachments";
    form.setHasAttachments(false);

    QSignalSpy completed(&form, &PollCommandFormModel::completed);
    EXPECT_TRUE(form.submit());
    // The second submit still reports success, since the result stands, but it doesn't emit
    // completed again. Whoever sends the command on that signal sends it once.
    EXPECT_TRUE(form.submit());
    EXPECT_EQ(completed.count(), 1) << "a second click sends nothing twice";
}

namespace {

// The reminder form over a real message list (its mention search) with a scripted service.
class RemindForm : public MessagesFixture {
protected:
    // Held by pointer so that a test can destroy the form in the middle of a search.
    std::unique_ptr<RemindCommandFormModel> form;

    void SetUp() override {
        // The base sets up what the following lines use, so it goes first. The provider must exist
        // before the form is given it.
        MessagesFixture::SetUp();
        history.fill("c1", 1, 2);
        open();
        // The same eight targets answer any query, so the tests see the form's own filtering and
        // not the service's. Six are people or bots, one more than the form shows, and "@onyx"
        // already carries its @.
        client.replyWith("message.search_mentions",
                         QJsonObject{{"targets", QJsonArray{target("user", "u1", "opal", "Opal Smith"),
                                                            target("tag", "t1", "ops"),
                                                            target("bot", "b1", "deploybot", "Deploy Bot"),
                                                            target("special", "here", "here"),
                                                            target("user", "u2", "@onyx"),
                                                            target("user", "u3", "olga"),
                                                            target("user", "u4", "oscar"),
                                                            target("user", "u5", "otto")}}});
        form = std::make_unique<RemindCommandFormModel>();
        form->setMessages(provider.get());
        form->setSpaceId("s1");
    }
    static QJsonObject target(const QString &type, const QString &id, const QString &name, const QString &display = {}) {
        QJsonObject t{{"type", type}, {"id", id}, {"name", name}};
        // Left out when empty, so the form also meets targets that have no display name at all.
        if (!display.isEmpty()) t.insert("display_name", display);
        return t;
    }
    void searchFor(const QString &query) {
        form->setMemberQuery(query);
        // Advancing the clock sends the search, and pumping the events then delivers the reply.
        // Both are needed, in this order.
        clock.advance(RemindCommandFormModel::kMemberSearchDelay);
        pumpEvents();
    }
    QStringList resultIds() const {
        QStringList ids;
        for (const QVariant &row : form->memberResults()) ids.append(row.toMap().value("id").toString());
        return ids;
    }
};

// The fill function gets a fresh form and sets only what the case is about; everything else keeps
// its default.
struct RemindCase {
    const char *name;
    std::function<void(RemindCommandFormModel &)> fill;
    QString error;
    QString text;
};

} // namespace

TEST_F(RemindForm, BuildsTheCommandOrTellsWhatIsWrong) {
    using F = RemindCommandFormModel;
    // The first case sets only the text, so it also pins the defaults: to oneself, in 30 minutes.
    // Unit 1 is hours and 2 is days. The amount is read as a number and written back, so " 030 "
    // gives 30 and "+5" gives 5. A time needs two digits on each side of the colon, within 00:00
    // to 23:59. The checks run in a fixed order, text, then member, then amount or time, and the
    // first failure is the one shown.
    const RemindCase cases[] = {
        {"to oneself in 30 minutes", [](F &f) { f.setText("  check the build  "); }, "",
         "/remind me \"check the build\" in 30m"},
        {"hours, leading zeros go", [](F &f) { f.setText("x"); f.setAmount(" 030 "); f.setUnitIndex(1); }, "",
         "/remind me \"x\" in 30h"},
        {"days, with a plus sign", [](F &f) { f.setText("x"); f.setAmount("+5"); f.setUnitIndex(2); }, "",
         "/remind me \"x\" in 5d"},
        {"no text", [](F &f) { f.setText(" \n "); }, "Введите текст напоминания", ""},
        {"zero", [](F &f) { f.setText("x"); f.setAmount("0"); }, "Введите положительное число", ""},
        {"negative", [](F &f) { f.setText("x"); f.setAmount("-3"); }, "Введите положительное число", ""},
        {"not a number", [](F &f) { f.setText("x"); f.setAmount("3.5"); }, "Введите положительное число", ""},
        {"empty amount", [](F &f) { f.setText("x"); f.setAmount(""); }, "Введите положительное число", ""},
        {"another script's digits", [](F &f) { f.setText("x"); f.setAmount(QString::fromUtf8("٣")); },
         "Введите положительное число", ""},
        {"at a two-digit hour", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime(" 09:30 "); }, "",
         "/remind me \"x\" at 09:30"},
        {"at the last minute", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime("23:59"); }, "",
         "/remind me \"x\" at 23:59"},
        {"a one-digit hour", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime("9:30"); },
         "Введите время в формате 14:00", ""},
        {"24:00", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime("24:00"); }, "Введите время в формате 14:00", ""},
        {"minutes past 59", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime("12:60"); },
         "Введите время в формате 14:00", ""},
        {"other digits in the time", [](F &f) { f.setText("x"); f.setTimeMode(F::At); f.setTime(QString::fromUtf8("١٢:٠٠")); },
         "Введите время в формате 14:00", ""},
        {"the text checked before the time", [](F &f) { f.setTimeMode(F::At); f.setTime("bad"); }, "Введите текст напоминания", ""},
        {"a member not picked", [](F &f) { f.setText("x"); f.setTarget(F::User); }, "Выберите участника из списка", ""},
        {"the member checked before the amount", [](F &f) { f.setText("x"); f.setTarget(F::User); f.setAmount("0"); },
         "Выберите участника из списка", ""},
    };
    for (const RemindCase &c : cases) {
        SCOPED_TRACE(c.name);
        // This form has neither a provider nor a space: building the command doesn't need them,
        // only the member search does.
        RemindCommandFormModel f;
        c.fill(f);
        EXPECT_EQ(f.submit(), c.error.isEmpty());
        EXPECT_EQ(f.error(), c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(f.result());
            EXPECT_EQ(f.result()->text, c.text);
            EXPECT_FALSE(f.result()->mentionDetails) << "a reminder to oneself mentions nobody";
        }
    }
}

TEST_F(RemindForm, SearchesMembersAfterAPauseAndOnlyForTwoCharacters) {
    form->setTarget(RemindCommandFormModel::User);
    // The @ doesn't count towards the two characters, so this is a query of one letter.
    form->setMemberQuery("@o");
    clock.advance(std::chrono::seconds(2));
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 0) << "\"@\" and one letter";

    // Both edits happen at the same moment on the clock, so the search is due exactly one delay
    // later. The first query must never go out.
    form->setMemberQuery("@op");
    form->setMemberQuery("@opa");
    // One millisecond before the delay ends, to pin the boundary together with the next step.
    clock.advance(RemindCommandFormModel::kMemberSearchDelay - Millis(1));
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 0) << "still typing";
    clock.advance(Millis(1));
    pumpEvents();
    ASSERT_EQ(client.count("message.search_mentions"), 1) << "one search for the last query";
    const QJsonObject asked = payloadsOf("message.search_mentions").first();
    EXPECT_EQ(asked.value("query").toString(), "opa") << "one leading @ off";
    EXPECT_EQ(asked.value("space_id").toString(), "s1");
    // The tag and the special target have to go before the list is cut to five. Cutting first
    // would keep u1, t1, b1, here and u2, and leave only three to show. Here six remain and u5 is
    // the one cut.
    EXPECT_EQ(resultIds(), (QStringList{"u1", "b1", "u2", "u3", "u4"})) << "people and bots only, at most five";
    EXPECT_EQ(form->memberResults().first().toMap().value("displayName").toString(), "Opal Smith");
    // The name came with its own @, which must not be doubled; "opal" gets one added when it is
    // picked.
    EXPECT_EQ(form->memberResults().at(2).toMap().value("mentionName").toString(), "@onyx");

    // Back to one letter: nothing is searched and the results go at once.
    form->setMemberQuery("o");
    // Checked before the clock moves, so the clearing doesn't wait for the search delay.
    EXPECT_TRUE(form->memberResults().isEmpty());
    clock.advance(std::chrono::seconds(1));
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 1);
}

TEST_F(RemindForm, WithoutASpaceNothingIsSearched) {
    // The query is long enough and the delay passes, so the empty space is the only thing that
    // holds the search back.
    form->setSpaceId("");
    searchFor("opal");
    EXPECT_EQ(client.count("message.search_mentions"), 0);
}

TEST_F(RemindForm, APickedMemberIsMentionedAndAnEditDropsThePick) {
    form->setTarget(RemindCommandFormModel::User);
    form->setText("review");
    searchFor("opal");
    // The index refers to the rows now in memberResults(), so the search has to have finished
    // first.
    form->selectMember(0);
    // The pick rewrites the query itself. That change must not be taken for typing, which would
    // drop the pick and start another search.
    EXPECT_EQ(form->memberQuery(), "@opal");
    EXPECT_TRUE(form->hasSelectedMember());
    EXPECT_TRUE(form->memberResults().isEmpty()) << "the suggestions are cleared";
    clock.advance(std::chrono::seconds(1));
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 1) << "picking starts no search";

    // Switching the target keeps the pick.
    form->setTarget(RemindCommandFormModel::Me);
    form->setTarget(RemindCommandFormModel::User);
    ASSERT_TRUE(form->submit());
    EXPECT_EQ(form->result()->text, "/remind @opal \"review\" in 30m");
    // Checked before it is read through: a command that names a member must carry the details,
    // unlike one to oneself.
    ASSERT_TRUE(form->result()->mentionDetails);
    ASSERT_EQ(form->result()->mentionDetails->size(), 1);
    const MentionDetail d = form->result()->mentionDetails->first();
    EXPECT_EQ(d.type, "user");
    EXPECT_EQ(d.targetId, "u1");
    // The display name here is the mention as it stands in the command, not "Opal Smith" from the
    // search result.
    EXPECT_EQ(d.displayName, "@opal");

    // A fresh form: an edit after the pick drops it.
    RemindCommandFormModel again;
    again.setMessages(provider.get());
    again.setSpaceId("s1");
    again.setTarget(RemindCommandFormModel::User);
    again.setText("review");
    again.setMemberQuery("opal");
    clock.advance(RemindCommandFormModel::kMemberSearchDelay);
    pumpEvents();
    again.selectMember(0);
    // One letter less than the "@opal" the pick wrote. The text no longer names the picked member,
    // so keeping the pick would send the reminder to somebody the field doesn't show.
    again.setMemberQuery("@opa");
    EXPECT_FALSE(again.hasSelectedMember());
    EXPECT_FALSE(again.submit());
    EXPECT_EQ(again.error(), "Выберите участника из списка");
}

TEST_F(RemindForm, ABotIsMentionedAsAUser) {
    form->setTarget(RemindCommandFormModel::User);
    form->setText("deploy");
    // The scripted reply ignores the query, so the bot is in row 1, after u1.
    searchFor("dep");
    ASSERT_EQ(resultIds().at(1), "b1");
    form->selectMember(1);
    ASSERT_TRUE(form->submit());
    EXPECT_EQ(form->result()->text, "/remind @deploybot \"deploy\" in 30m");
    // The search gave the type "bot", but the mention goes out as "user" and keeps the bot's own
    // id.
    EXPECT_EQ(form->result()->mentionDetails->first().type, "user");
    EXPECT_EQ(form->result()->mentionDetails->first().targetId, "b1");
}

TEST_F(RemindForm, EditsClearTheErrorAndAClosedFormSearchesNoMore) {
    struct Edit {
        const char *name;
        std::function<void(RemindCommandFormModel &)> apply;
    };
    // Each setter clears the error on its own. Choosing the same unit again must do so too, so
    // clearing can't depend on the value having changed.
    const Edit edits[] = {
        {"text", [](RemindCommandFormModel &f) { f.setText("y"); }},
        {"amount", [](RemindCommandFormModel &f) { f.setAmount("7"); }},
        {"time", [](RemindCommandFormModel &f) { f.setTime("10:00"); }},
        {"the same unit chosen again", [](RemindCommandFormModel &f) { f.setUnitIndex(f.unitIndex()); }},
        {"target", [](RemindCommandFormModel &f) { f.setTarget(RemindCommandFormModel::User); }},
        {"time mode", [](RemindCommandFormModel &f) { f.setTimeMode(RemindCommandFormModel::At); }},
        {"member field", [](RemindCommandFormModel &f) { f.setMemberQuery("x"); }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.name);
        RemindCommandFormModel f;
        f.submit();
        // Makes sure there is an error to clear; otherwise the check after the edit would prove
        // nothing.
        ASSERT_EQ(f.error(), "Введите текст напоминания");
        e.apply(f);
        EXPECT_EQ(f.error(), "");
    }

    form->setTarget(RemindCommandFormModel::User);
    form->setMemberQuery("opal");
    // The query is set but the clock hasn't moved, so the form is destroyed while its search is
    // still waiting for the delay.
    form.reset();
    clock.advance(std::chrono::seconds(1));
    pumpEvents();
    EXPECT_EQ(client.count("message.search_mentions"), 0) << "the pending search went with the form";
}

TEST_F(RemindForm, ALateAnswerDoesNotOutliveTheForm) {
    // Must come before the search, so that the request goes out and its reply stays held.
    client.holdReplies("message.search_mentions");
    form->setTarget(RemindCommandFormModel::User);
    searchFor("opal");
    EXPECT_TRUE(form->memberSearching());
    // Unlike the test before, the request has already been sent, so destroying the form can't stop
    // the reply from coming.
    form.reset();
    client.release("message.search_mentions");
    pumpEvents();
    // The suggestions live in the provider, which outlasts the form and is shared with the
    // composer. A late reply must leave neither results nor a search still marked as running.
    EXPECT_TRUE(provider->mentionSuggestions().isEmpty()) << "nothing turns up under the composer later";
    EXPECT_FALSE(provider->isSearchingMentions());
}
