/*
 * Checks how the metadata of a bot's message becomes the parts drawn under its text. The
 * converters come first: markup, colours, file sizes and footer times. Then richContent is tested
 * on the list of children it builds from attachments, blocks, buttons and files, and partOf on its
 * choice between that content, an agent run's chip and nothing at all. Results travel as QVariant
 * maps and lists, so a misspelt key yields an empty value and not a compile error. The last test
 * covers opening links and turning text into HTML.
 */
#include "presentation/widgets/botcontent/bot_content_rules.h"
#include "presentation/widgets/botcontent/bot_rich_content.h"

#include "core/utils/json_reader.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Calls richContent directly, so the choices made by partOf play no part. Unreadable JSON and
// metadata without usable content both give an empty list.
QVariantList richChildrenOf(const char *metadata) {
    const std::optional<QJsonObject> object = json::parseObject(QByteArray(metadata));
    if (!object) return {};
    const std::optional<QVariantMap> content = botcontent::richContent(*object);
    return content ? content->value("children").toList() : QVariantList{};
}

// Leaves agentRun unset even when the metadata names an agent run. Tests that want a chip assign
// it afterwards, and without it the run counts as unreadable.
Message botMessageWith(const QString &metadata, const QString &text = QStringLiteral("отчёт")) {
    Message m;
    m.id = "b1";
    m.authorType = "bot";
    m.text = text;
    m.botMetadataJson = metadata;
    return m;
}

} // namespace

// The order of the steps matters. "_a_ *b*" first becomes "_a_ **b**" and then "*a* **b**"; with
// italic first, the new asterisks around a would be doubled as bold. Emphasis does not cross a
// line break, text that is already bold is left alone, and user and channel references keep their
// angle brackets.
TEST(BotMrkdwn, ConvertsTheBotsDialectToCommonMark) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"<https://ex.com/a|Отчёт>", "[Отчёт](https://ex.com/a)"},
        {"см. <https://ex.com/a>", "см. https://ex.com/a"},
        {"*жирный* и _курсив_ и ~зачёркнутый~", "**жирный** и *курсив* и ~~зачёркнутый~~"},
        // Italic comes after bold: the asterisks it writes are not read as bold again.
        {"_a_ *b*", "*a* **b**"},
        {"**уже жирный**", "**уже жирный**"},
        {"*две\nстроки*", "*две\nстроки*"},
        // Entities are decoded last: an escaped link form stays literal text.
        {"&lt;https://ex.com|x&gt; &amp;", "<https://ex.com|x> &"},
        {"<@U123> и <#C42>", "<@U123> и <#C42>"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(botcontent::mrkdwnToCommonMark(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

// The hash is optional, six digits get full opacity, and eight digits carry the alpha first, so
// 80FF0000 is half-transparent red. Names must match in case, which is why "Warning" falls back to
// the default colour. "#-12345" has six characters after the hash but is refused, since a minus
// sign is not a hex digit.
TEST(BotMrkdwn, ReadsSideBarColours) {
    const struct {
        std::optional<QString> in;
        QRgb out;
    } cases[] = {
        {std::nullopt, 0xFF2BA9B3},     {QString(""), 0xFF2BA9B3},        {QString("good"), 0xFF2EB67D},
        {QString("warning"), 0xFFECB22E}, {QString("danger"), 0xFFE01E5A}, {QString("Warning"), 0xFF2BA9B3},
        {QString("#36a64f"), 0xFF36A64F}, {QString("36a64f"), 0xFF36A64F}, {QString("80FF0000"), 0x80FF0000},
        {QString("#fff"), 0x000FFFFF},    {QString("#zz0000"), 0xFF2BA9B3}, {QString("#-12345"), 0xFF2BA9B3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.value_or("<none>").toStdString());
        EXPECT_EQ(botcontent::parseHexColor(c.in).rgba(), c.out);
    }
}

// The unit is picked from the byte count before rounding. 1048575 is one byte short of a megabyte,
// so it stays in KB, and 1023.999 is then rounded to 1024.0.
TEST(BotMrkdwn, FormatsFileSizesWithoutASpace) {
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0B"},           {512, "512B"},          {1023, "1023B"},        {1024, "1.0KB"},
                 {1536, "1.5KB"},     {1048575, "1024.0KB"}, {1048576, "1.0MB"}};
    for (const auto &c : cases) EXPECT_EQ(botcontent::formatFileSize(c.bytes), c.text) << c.bytes;
}

TEST(BotMrkdwn, TheFooterNamesAWholeTimeOnly) {
    // The expected texts go through the same conversion to local time, so the test passes in
    // whatever time zone the machine uses.
    const QString epochLocal = QDateTime::fromSecsSinceEpoch(0, Qt::UTC).toLocalTime().toString("HH:mm");
    const QString zonedLocal = QDateTime(QDate(2026, 3, 1), QTime(9, 5), Qt::UTC).toLocalTime().toString("HH:mm");
    const struct {
        const char *name;
        QJsonValue ts;
        QString footer;
    } cases[] = {
        {"seconds of the epoch", QJsonValue(0), "CI | " + epochLocal},
        {"ISO text with a zone", QJsonValue("2026-03-01T09:05:00Z"), "CI | " + zonedLocal},
        {"a fractional number", QJsonValue(1.5), "CI"},
        {"a fractional text", QJsonValue("1700000000.25"), "CI"},
        {"ISO text with a fraction", QJsonValue("2026-03-01T09:05:00.5Z"), "CI"},
        {"absent", QJsonValue(), "CI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(botcontent::footerWithTime("CI", c.ts), c.footer);
    }
}

// Children follow a fixed order: attachments, blocks, then the buttons and files under "message".
// The input mixes in entries that must vanish without disturbing their neighbours, such as the
// bare number among the attachments and the unknown video block.
TEST(BotRichContent, LaysOutEveryKindOfChildInOrder) {
    const QVariantList children = richChildrenOf(R"json({
        "attachments": [{"color": "good", "title": "Сборка", "title_link": "https://ci.example/1", "text": "*готово*",
                         "fields": [{"title": "Долгое", "value": "x"}, {"title": "Ветка", "value": "_main_", "short": true}],
                         "footer": "CI"}, 3],
        "blocks": [{"type": "header", "text": {"type": "plain_text", "text": "*Итог*"}},
                   {"type": "section", "text": {"type": "mrkdwn", "text": "*ok*"},
                    "accessory": {"type": "image", "image_url": "file:///etc/passwd"}},
                   {"type": "divider"}, {"type": "video"},
                   {"type": "context", "elements": [{"type": "image", "image_url": "https://cdn.example/i.png"},
                                                    {"type": "plain_text", "text": "_as is_"}]},
                   {"type": "image", "image_url": "javascript:alert(1)"},
                   {"type": "actions", "elements": [{"type": "button", "text": {"text": "Open"}, "url": "https://x.example"},
                                                    {"type": "button", "url": "https://y.example"},
                                                    {"type": "button", "text": {"text": "No url"}}]},
                   {"type": "actions", "elements": [{"type": "button", "text": {"text": "Interactive"}, "action_id": "a"}]}],
        "message": {"buttons": [{"label": "Док", "url": "https://docs.example"}, {"url": ""}],
                    "files": [{"url": "https://f.example/a.pdf", "size": 1536}, {"name": "нет адреса"}]}
    })json");
    // Only the types are collected first. The checks below reach children by position, so this
    // list also tells which index belongs to which entry.
    QStringList types;
    for (const QVariant &child : children) types << child.toMap().value("type").toString();
    EXPECT_EQ(types, (QStringList{"attachment", "header", "section", "divider", "context", "actions", "links", "files"}))
        << "unknown blocks, a picture that may not load, and buttons without an address are left out";

    const QVariantMap card = children[0].toMap();
    EXPECT_EQ(card["color"].value<QColor>().rgba(), 0xFF2EB67D);
    EXPECT_EQ(card["text"], "**готово**");
    // A field counts as short only when it says so: "Ветка" has the flag, and "Долгое", which
    // lacks it, goes to the long ones.
    EXPECT_EQ(card["shortFields"].toList().size(), 1);
    // Field values pass through the same markup conversion as the card's text, turning _main_ into
    // *main*.
    EXPECT_EQ(card["shortFields"].toList()[0].toMap()["value"], "*main*");
    EXPECT_EQ(card["longFields"].toList()[0].toMap()["title"], "Долгое");
    EXPECT_EQ(card["footer"], "CI");
    EXPECT_EQ(children[1].toMap()["text"], "*Итог*") << "plain text is not converted";
    EXPECT_EQ(children[2].toMap()["text"], "**ok**");
    // Refusing the thumbnail's address empties the picture but keeps the section and its text,
    // unlike an image block, which is dropped whole.
    EXPECT_EQ(children[2].toMap()["image"], "") << "a thumbnail loads only over the web";
    const QVariantList context = children[4].toMap()["elements"].toList();
    ASSERT_EQ(context.size(), 2);
    EXPECT_EQ(context[1].toMap()["text"], "_as is_");
    const QVariantList actions = children[5].toMap()["buttons"].toList();
    // Of the three buttons in the first row the one without an address is gone. The second actions
    // block had just such a button, so the whole block disappeared.
    ASSERT_EQ(actions.size(), 2);
    // A button with an address but no label is kept and given a general one.
    EXPECT_EQ(actions[1].toMap()["label"], "Кнопка");
    EXPECT_EQ(children[6].toMap()["buttons"].toList().size(), 1);
    const QVariantMap file = children[7].toMap()["files"].toList()[0].toMap();
    // The name is not taken from the address, although that ends in a.pdf; a file without a name
    // gets the general word.
    EXPECT_EQ(file["name"], "Файл");
    EXPECT_EQ(file["size"], "1.5KB");
}

// Rich content gives way when another view owns the message: versioned blocks, an agent run or a
// valid poll hide even usable attachments. The claim has to hold up, though. Blocks without a
// version and a poll with an empty question leave the rich content in place.
TEST(BotRichContent, StepsAsideForOtherViewsAndForUnreadableRuns) {
    const struct {
        const char *name;
        QString metadata;
        QString expectedType;  // empty: nothing shown
    } cases[] = {
        {"interactive blocks with attachments",
         R"({"version": 1, "blocks": [{"type": "actions"}], "attachments": [{"text": "x"}]})", ""},
        {"blocks without a version", R"({"blocks": [{"type": "divider"}]})", "rich"},
        {"an unreadable agent run", R"({"version": 2, "kind": "agent_run", "attachments": [{"text": "x"}]})", ""},
        {"nothing usable", R"({"attachments": [], "blocks": [{"type": "image"}]})", ""},
        {"not JSON", "{", ""},
        {"a valid poll beside attachments",
         R"({"poll": {"question": "Когда?", "options": [{"id": "a", "text": "Сейчас"}]}, "attachments": [{"text": "x"}]})", ""},
        {"an invalid poll beside attachments", R"({"poll": {"question": ""}, "attachments": [{"text": "x"}]})", "rich"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QVariant> part = botcontent::partOf(botMessageWith(c.metadata));
        // No part at all and the empty expected type compare as equal, so one column covers both
        // outcomes.
        EXPECT_EQ(part ? part->toMap().value("type").toString() : QString(), c.expectedType);
    }
}

// An error code outweighs the status, so a running agent with "timeout" looks like an error.
// Ending a run does not change its look, only the active flag. A completed run gets no chip, while
// one without a status gets a neutral chip.
TEST(BotRichContent, AnAgentRunIsAChipWithTheLookOfItsState) {
    const struct {
        const char *name;
        std::optional<QString> status;
        QString errorCode;
        bool terminal;
        QString look;  // empty: no chip
    } cases[] = {
        {"working", QString("using_tool"), "", false, "working"},
        {"working, ended", QString("using_tool"), "", true, "working"},
        {"running with an error code", QString("running"), "timeout", false, "error"},
        {"failed", QString("failed"), "", true, "error"},
        {"cancelled", QString("cancelled"), "", true, "cancelled"},
        {"expired", QString("expired"), "", true, "expired"},
        {"waiting for the user", QString("waiting_user"), "", false, "waitingUser"},
        {"no status", std::nullopt, "", false, "neutral"},
        {"completed", QString("completed"), "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Message m = botMessageWith(R"({"version": 1, "kind": "agent_run"})");
        // The empty second value is the run's own status line. With nothing there the chip falls
        // back to the general sentence checked below.
        m.agentRun = AgentRunMetadata{c.status, "", 3, c.terminal, c.errorCode};
        const std::optional<QVariant> part = botcontent::partOf(m);
        // This has to stop the test on a mismatch, because the lines after it read the chip's
        // contents.
        ASSERT_EQ(part.has_value(), !c.look.isEmpty());
        if (!part) continue;
        const QVariantMap chip = part->toMap();
        EXPECT_EQ(chip["look"], c.look);
        EXPECT_EQ(chip["active"].toBool(), !c.terminal);
        EXPECT_EQ(chip["line"], "Агент обновляет статус");
        EXPECT_EQ(chip["accessibleName"], "Статус агента: Агент обновляет статус");
    }
    // An ended run whose line is already the message's text adds nothing under it.
    Message said = botMessageWith(R"({"kind": "agent_run"})", "Готово: 3 файла");
    said.agentRun = AgentRunMetadata{QString("finalizing"), "Готово: 3 файла", 9, true, ""};
    EXPECT_FALSE(botcontent::partOf(said));
    // The same line in a run that is still going keeps its chip, so matching text alone is not
    // enough to hide it.
    said.agentRun->isTerminal = false;
    EXPECT_TRUE(botcontent::partOf(said));
}

// Bot content opens only web addresses, whatever the bot wrote; its text never becomes markup.
TEST(BotContentRulesTest, OpensOnlyWebLinksAndEscapesTheText) {
    QList<QUrl> opened;
    // The opener is shared by all BotContentRules objects and this one refers to a local list. It
    // must be put back before the test ends, or a later link would write to a list that no longer
    // exists. The checks in between are EXPECTs, which do not leave the test early and skip that
    // step.
    const BotContentRules::Opener previous = BotContentRules::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    BotContentRules rules;
    // An empty address and one without a scheme are refused too, not completed into a web address.
    for (const char *refused : {"mailto:a@b.example", "javascript:alert(1)", "file:///etc/passwd", "ftp://x.example/", "", "no scheme"})
        EXPECT_FALSE(rules.openLink(refused)) << refused;
    EXPECT_TRUE(rules.openLink("https://ex.example/a?b=1"));
    EXPECT_TRUE(rules.openLink("http://ex.example"));
    // Comparing the whole list also proves that no refused address reached the opener.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://ex.example/a?b=1"), QUrl("http://ex.example")}));
    BotContentRules::setOpener(previous);

    // Conversion decodes entities, so "&lt;img src=x&gt;" arrives at segments as a real "<img
    // src=x>". Escaping must therefore happen while the HTML is built; done before the conversion,
    // it would be undone.
    const QVariantList segments = rules.segments(botcontent::mrkdwnToCommonMark("<b>жирно</b> &lt;img src=x&gt; *да*"),
                                                 Qt::gray, Qt::red, Qt::blue, 14);
    ASSERT_EQ(segments.size(), 1);
    const QString html = segments[0].toMap()["html"].toString();
    EXPECT_FALSE(html.contains("<b>")) << html.toStdString();
    EXPECT_FALSE(html.contains("<img")) << html.toStdString();
    // The tag's text has to survive in escaped form, so dropping it altogether would fail here.
    EXPECT_TRUE(html.contains("&lt;img")) << html.toStdString();
}
