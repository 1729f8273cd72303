/*
 * Shows a bot's rich messages in the timeline and checks how their cards, blocks, files and agent
 * runs are drawn. The fixture seeds four messages, each with its rich part packed as a JSON string
 * in the metadata, registers the bot content kind and then shows the timeline. Every test picks a
 * message's row by id and looks below it for items by object name. The checks read properties of
 * the items found, such as height, colour, visibility and text. The seeded messages and the
 * expected counts and texts depend on each other, so they have to be changed together.
 */
#include "presentation/providers/messages_fixture.h"
#include "presentation/widgets/botcontent/bot_rich_content.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

#include "timeline_harness.h"
#include "support/async_helpers.h"
#include "support/borrowed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Builds on the base fixture's message and turns its author into a bot.
QJsonObject botSaid(const QString &id, qint64 index, const QString &text, const QJsonObject &metadata) {
    QJsonObject m = messageJson(id, index, "bot1", "c1", text);
    m.insert("author_name", "Сборщик");
    m.insert("author_type", "bot");
    // The index doubles as the minute, padded to two digits: index 3 gives 08:03. The messages
    // thus keep the same order by time and by index; an index above 59 would not make a valid
    // time.
    m.insert("sent_at", QStringLiteral("2026-01-15T08:%1:00Z").arg(index, 2, 10, QLatin1Char('0')));
    // The metadata travels as a string that holds JSON, not as a nested object.
    m.insert("bot_metadata_json", QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)));
    return m;
}

// The status text is left empty, so the chip has to supply a line of its own.
QJsonObject agentRun(const QString &status, bool terminal) {
    return {{"version", 1}, {"kind", "agent_run"},
            {"agent_run", QJsonObject{{"sequence", 3}, {"is_terminal", terminal}, {"status", status}, {"status_text", ""}}}};
}

// A bot's rich messages in the real timeline: one tall attachment, two short ones with fields,
// blocks and files, an active agent run and an ended one.
class BotRichContentView : public MessagesFixture {
protected:
    std::unique_ptr<TimelineHarness> harness;
    BotContentKinds botKinds;

    void SetUp() override {
        MessagesFixture::SetUp();
        QString tall;
        // Forty paragraphs, enough to make the attachment taller than the 400 pixels at which it
        // is cut.
        for (int i = 1; i <= 40; ++i) tall += QStringLiteral("Шаг %1: *готово*\n\n").arg(i);
        history.add(botSaid("r1", 1, "Длинный отчёт", {{"attachments", QJsonArray{QJsonObject{{"color", "#36a64f"}, {"text", tall}}}}}));
        // The tests count on this content: two attachments with named colours, HTML tags in the
        // second one's text, one link button and one file.
        history.add(botSaid(
            "r2", 2, "Сборка",
            {{"attachments",
              QJsonArray{QJsonObject{{"color", "good"}, {"author_name", "CI"}, {"title", "Сборка #42"},
                                     {"title_link", "https://ci.example/42"}, {"text", "Ветка *main* собрана за _3 мин_"},
                                     {"fields", QJsonArray{QJsonObject{{"title", "Тесты"}, {"value", "1204"}, {"short", true}},
                                                           QJsonObject{{"title", "Покрытие"}, {"value", "81%"}, {"short", true}}}},
                                     {"footer", "ci.example"}, {"ts", 1768464000}},
                         QJsonObject{{"color", "danger"}, {"text", "<b>не разметка</b> и `код`"}}}},
             {"blocks", QJsonArray{QJsonObject{{"type", "divider"}},
                                   QJsonObject{{"type", "context"},
                                               {"elements", QJsonArray{QJsonObject{{"type", "mrkdwn"}, {"text", "запустил *Олег*"}}}}},
                                   QJsonObject{{"type", "actions"},
                                               {"elements", QJsonArray{QJsonObject{{"type", "button"}, {"text", QJsonObject{{"text", "Открыть"}}},
                                                                                   {"url", "https://ci.example/42"}}}}}}},
             {"files", QJsonArray{QJsonObject{{"name", "report.pdf"}, {"url", "https://ci.example/r.pdf"}, {"size", 1536}}}}}));
        history.add(botSaid("r3", 3, "Агент работает", agentRun("using_tool", false)));
        history.add(botSaid("r4", 4, "Агент закончил", agentRun("failed", true)));

        harness = std::make_unique<TimelineHarness>(clock, *provider);
        // The kind has to be registered before the timeline is shown, since the rows look for it
        // when they are built. If adding it fails, the setup stops here.
        ASSERT_TRUE(botcontent::addKind(botKinds));
        ServiceLocator::instance().registerSingleton<BotContentKinds>(borrowed(botKinds));
        // The conversation is selected and its events are handled first, so that the timeline has
        // messages to show when it loads.
        provider->setSelectedConversation(conversation("c1"), {});
        pumpEvents();
        ASSERT_TRUE(harness->showTimeline({900, 1600})) << harness->errors().toStdString();
        settle();
    }

    // Members are destroyed in reverse order, so without this the harness, declared first, would
    // outlive botKinds, which its QML may still use.
    void TearDown() override { harness.reset(); }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            pumpEvents();
            harness->settle();
        }
    }

    QQuickItem *rowOf(const QString &id) { return harness->rowOf(id); }
    static QQuickItem *descendant(QQuickItem *item, const QString &name) { return TimelineHarness::descendantNamed(item, name); }
    static QList<QQuickItem *> descendants(QQuickItem *item, const QString &name) {
        return TimelineHarness::descendantsNamed(item, name);
    }
};

} // namespace

// A single attachment taller than the clip is cut at 400 pixels and offers the rest: one long bot
// answer must not hide its end without a way to read it.
TEST_F(BotRichContentView, ATallSingleAttachmentIsClippedWithAWayToShowItAll) {
    QQuickItem *row = rowOf("r1");
    ASSERT_TRUE(row);
    QQuickItem *view = descendant(row, "botRichContent");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    QQuickItem *children = descendant(view, "botRichChildren");
    ASSERT_TRUE(children);
    // A precondition for the rest: if the content fitted into 400 pixels, the checks on the cut
    // would prove nothing.
    ASSERT_GT(children->implicitHeight(), 400);
    QQuickItem *showAll = descendant(view, "botRichShowAll");
    ASSERT_TRUE(showAll);
    EXPECT_TRUE(showAll->isVisible());
    // The cut content, the link and two margins of 8 set the limit. With a link 20 high, the view
    // has to stay below 436.
    EXPECT_LT(view->height(), 400 + 8 + showAll->height() + 8);

    view->setProperty("expanded", true);  // what the link's tap sets
    settle();
    EXPECT_FALSE(showAll->isVisible());
    // Once expanded, the view has to hold the full height of its content, with nothing cut off.
    EXPECT_GE(view->height(), children->implicitHeight());
}

TEST_F(BotRichContentView, ShowsCardsBlocksAndFilesEscapedAndUnclippedWhenShort) {
    QQuickItem *row = rowOf("r2");
    ASSERT_TRUE(row);
    QQuickItem *view = descendant(row, "botRichContent");
    ASSERT_TRUE(view) << harness->errors().toStdString();
    // The link is part of a short message's view as well and is merely hidden, so it is found and
    // then checked for visibility.
    EXPECT_FALSE(descendant(view, "botRichShowAll")->isVisible());
    EXPECT_EQ(descendants(view, "botAttachment").size(), 2);
    const QList<QQuickItem *> bars = descendants(view, "botAttachmentBar");
    ASSERT_EQ(bars.size(), 2);
    // The bars come in the order of the attachments. The colour words are turned into fixed,
    // opaque colours: "good" into a green and "danger" into a red.
    EXPECT_EQ(bars[0]->property("color").value<QColor>().rgba(), 0xFF2EB67D);
    EXPECT_EQ(bars[1]->property("color").value<QColor>().rgba(), 0xFFE01E5A);
    // The one button comes from the actions block; the link on the card's title does not add
    // another.
    EXPECT_EQ(descendants(view, "botLinkButton").size(), 1);
    EXPECT_EQ(descendants(view, "botFile").size(), 1);
    // Only one of the texts holds the bot's tags, so the flag collects over all of them, while
    // none of them may contain the raw tag. Escaped, "<b>" reads "&lt;b&gt;".
    bool escaped = false;
    for (QQuickItem *text : descendants(view, "bodyText")) {
        const QString shown = text->property("text").toString();
        EXPECT_FALSE(shown.contains("<b>не")) << shown.toStdString();
        escaped = escaped || shown.contains("&lt;b&gt;не разметка");
    }
    EXPECT_TRUE(escaped) << "the bot's tags are shown as text";
    harness->shootBothThemes("bot_rich_content");
}

// An active run's chip animates (the pulse and the dots); an ended one shows its sign, still.
TEST_F(BotRichContentView, AnActiveAgentRunAnimatesAndAnEndedOneStandsStill) {
    const struct {
        const char *id;
        bool active;
    } cases[] = {{"r3", true}, {"r4", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        QQuickItem *row = rowOf(c.id);
        ASSERT_TRUE(row);
        QQuickItem *chip = descendant(row, "agentRunChip");
        ASSERT_TRUE(chip) << harness->errors().toStdString();
        EXPECT_TRUE(chip->isVisible());
        EXPECT_EQ(chip->property("active").toBool(), c.active);
        // Looked up as a plain QObject, because descendant() finds only visual items and the
        // activity need not be one.
        QObject *activity = chip->findChild<QObject *>("agentRunActivity");
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->property("running").toBool(), c.active);
        // The dots and the sign take turns: exactly one of them shows, depending on whether the
        // run is active.
        EXPECT_EQ(descendant(chip, "agentRunDots")->isVisible(), c.active);
        EXPECT_EQ(descendant(chip, "agentRunSign")->isVisible(), !c.active);
        // Both runs came with an empty status text, so both show the same stand-by line, whatever
        // their status.
        EXPECT_EQ(descendant(chip, "agentRunLine")->property("text").toString(), "Агент обновляет статус");
    }
    // The ended run had the status "failed", which gives the chip its error look.
    EXPECT_EQ(descendant(rowOf("r4"), "agentRunChip")->property("look").toString(), "error");
}
