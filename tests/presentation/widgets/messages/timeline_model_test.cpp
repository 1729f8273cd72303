/*
 * Checks the rows that TimelineModel derives from a MessageListModel: grouping, dates, headers,
 * replies, bodies, links, menus, attachments, threads and bot content. The fixture wires the two
 * models together, and a test changes the list or a setting, then reads a row back by role. Row 0
 * is the newest message, so a row's older neighbour is the row after it. Many tests also spy on
 * dataChanged, because the view rebuilds only what the emitted roles name. One test calls the
 * timelinecontent functions directly, with no model between.
 */
#include "presentation/widgets/messages/timeline_model.h"

#include "presentation/widgets/messages/bot_content_kinds.h"
#include "presentation/widgets/messages/timeline_row_content.h"

#include <QSignalSpy>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// A fixed local noon: messages a few minutes either side stay on the same day, and the header's
// time reads "12:00" in any time zone.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime);

// The minute is an offset from noon and may be negative for an older message. The author's id
// serves as the name too, and the status keeps its default, which the header of an own message
// shows as "pending".
Message message(const QString &id, const QString &author, int minute, qint64 index) {
    Message m;
    m.id = id;
    m.conversationId = "c1";
    m.authorId = author;
    m.authorName = author;
    m.sentAt = kNoon.addSecs(minute * 60);
    m.msgIndex = index;
    m.text = "text " + id;
    return m;
}

struct TimelineFixture : ::testing::Test {
    MessageListModel messages;
    // Declared after the list it points to, so it is destroyed first.
    TimelineModel timeline;

    // The conversation matches the one message() fills in, and "me" is the author id that makes a
    // row the user's own.
    void SetUp() override {
        timeline.setMessages(&messages);
        timeline.setConversationId("c1");
        timeline.setCurrentUserId("me");
    }
    // Reads through data() by role, as a delegate would, so the tests see what the view sees.
    QVariant at(int row, int role) { return timeline.data(timeline.index(row, 0), role); }
    MessageHeaderContent headerOf(int row) { return at(row, TimelineModel::HeaderRole).value<MessageHeaderContent>(); }
    ReplyPreviewContent replyOf(int row) { return at(row, TimelineModel::ReplyRole).value<ReplyPreviewContent>(); }
    ThreadStripContent stripOf(int row) { return at(row, TimelineModel::ThreadStripRole).value<ThreadStripContent>(); }
};

} // namespace

// A row's group and date depend on its older neighbour, so adding a page changes a row that was
// already there. At first "a" is the oldest: it starts the group and carries the date, and "b"
// joins it.
TEST_F(TimelineFixture, AnArrivalRefreshesTheGroupOfTheRowBesideIt) {
    messages.resetTo({message("b", "ann", 1, 2), message("a", "ann", 0, 1)});
    EXPECT_TRUE(at(0, TimelineModel::GroupedRole).toBool());
    EXPECT_FALSE(at(1, TimelineModel::GroupedRole).toBool());
    EXPECT_FALSE(at(1, TimelineModel::DateSeparatorRole).toString().isEmpty());
    EXPECT_TRUE(at(0, TimelineModel::DateSeparatorRole).toString().isEmpty());

    // Both spies are made after the reset, so they record only what the older page causes.
    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&timeline, &QAbstractItemModel::rowsInserted);
    // An older page: the old oldest row now has a neighbour and groups with it.
    messages.appendOlder({message("z", "ann", -1, 0)});
    ASSERT_EQ(inserted.count(), 1);
    bool refreshed = false;
    // Looks for a signal that starts at row 1 and names GroupedRole. Other signals may come with
    // it, so neither their number nor their order is fixed here.
    for (const auto &args : changed) {
        const auto top = args.at(0).value<QModelIndex>();
        const auto roles = args.at(2).value<QList<int>>();
        refreshed |= top.row() == 1 && roles.contains(TimelineModel::GroupedRole);
    }
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(at(1, TimelineModel::GroupedRole).toBool());
    // The date moves on to "z", now the oldest row of that day.
    EXPECT_TRUE(at(1, TimelineModel::DateSeparatorRole).toString().isEmpty());

    // A new message of someone else: the row below it keeps its group, the new one starts one.
    changed.clear();
    messages.insertNewest(message("c", "bob", 2, 3));
    // Bob's message sits above one of ann's, so it starts a group of its own. The list now holds
    // c, b, a and z.
    EXPECT_FALSE(at(0, TimelineModel::GroupedRole).toBool());
    EXPECT_EQ(timeline.rowCount(), 4);
}

// A row's delegate takes its values by role name, over the list's roles and the timeline's own: two
// roles of one name leave it to the hash's order which one a row gets, so a row would show, say,
// the list's raw reactions where it expects its chips in one run out of two.
TEST_F(TimelineFixture, EveryRoleNameNamesOneRole) {
    QHash<QByteArray, int> roleOf;
    // Turned round from role-to-name into name-to-role, so a repeated name shows up as a key
    // already taken. ADD_FAILURE lets the loop go on and report further clashes in the same run.
    const QHash<int, QByteArray> names = timeline.roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (roleOf.contains(it.value()))
            ADD_FAILURE() << it.value().toStdString() << " names roles " << roleOf.value(it.value()) << " and " << it.key();
        roleOf.insert(it.value(), it.key());
    }
}

// A setting that concerns a single mark must not make the view rebuild whole rows, so the emitted
// roles are compared exactly.
TEST_F(TimelineFixture, ContextChangesTouchOnlyTheirRoles) {
    messages.resetTo({message("b", "ann", 1, 42), message("a", "me", 0, 41)});
    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    timeline.setUnreadBaselineIndex(41);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{TimelineModel::UnreadBaselineRole});
    // The baseline is the last read index: with 41, the mark falls on the message with index 42,
    // in row 0.
    EXPECT_TRUE(at(0, TimelineModel::UnreadBaselineRole).toBool());
    timeline.setUnreadBaselineIndex(41);  // unchanged: nothing
    EXPECT_EQ(changed.count(), 1);

    timeline.setHighlightedMessageId("a");
    EXPECT_EQ(at(1, TimelineModel::TintRole).toString(), "highlight");
    // A delivery mark goes only to the user's own message. Row 0 is ann's, so hers stays empty.
    EXPECT_EQ(headerOf(1).delivery, "pending");
    EXPECT_EQ(headerOf(0).delivery, "");
}

// The rows are the orphan, the reply and the target, in that order. Entities in the quoted text
// are decoded but Markdown is left as typed, so the stars stay and "&lt;" becomes "<". A parent
// missing from the list gives no preview, and without one there is nothing to tap.
TEST_F(TimelineFixture, RepliesShowTheirTargetAsPlainDecodedText) {
    Message target = message("a", "ann", 0, 1);
    target.text = "**bold** &lt;img src=x&gt;";
    Message reply = message("b", "bob", 1, 2);
    reply.parentMessageId = QString("a");
    Message orphan = message("c", "bob", 2, 3);
    orphan.parentMessageId = QString("gone");
    messages.resetTo({orphan, reply, target});
    EXPECT_TRUE(replyOf(1).shown);
    EXPECT_EQ(replyOf(1).author, "ann");
    EXPECT_EQ(replyOf(1).text, "**bold** <img src=x>");
    EXPECT_FALSE(replyOf(0).shown);
    EXPECT_FALSE(at(0, TimelineModel::ActionsRole).toMap().value("replyTap").toBool());
    EXPECT_TRUE(at(1, TimelineModel::ActionsRole).toMap().value("replyTap").toBool());
}

// A body becomes a list of segments: prose is an "inline" segment holding HTML, and a fenced block
// is a "code" segment with its language and its text, without the fences.
TEST_F(TimelineFixture, BodiesAreRenderedOncePerTextAndFollowTheTheme) {
    Message m = message("a", "ann", 0, 1);
    m.text = "see [x](https://e.example) and `code`\n\n```js\nlet a;\n```";
    messages.resetTo({m});
    const QVariantList segments = at(0, TimelineModel::SegmentsRole).toList();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments.at(0).toMap().value("kind"), "inline");
    EXPECT_TRUE(segments.at(0).toMap().value("html").toString().contains("href=\"https://e.example\""));
    EXPECT_EQ(segments.at(1).toMap().value("kind"), "code");
    EXPECT_EQ(segments.at(1).toMap().value("language"), "js");
    EXPECT_EQ(segments.at(1).toMap().value("code"), "let a;");

    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    // The link colour is written into the HTML, so a new colour has to send the row again. Pure
    // red comes out as "rgba(255,0,0".
    timeline.setLinkColor(QColor("#ff0000"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(at(0, TimelineModel::SegmentsRole).toList().at(0).toMap().value("html").toString().contains("rgba(255,0,0"));

    // Deleting keeps the text in the record; it is the flag that empties the segments.
    m = m.copyWith({.isDeleted = true});
    messages.replace(m);
    EXPECT_TRUE(at(0, TimelineModel::SegmentsRole).toList().isEmpty());
}

TEST_F(TimelineFixture, LinksOpenOnlyWhenAccepted) {
    QList<QUrl> opened;
    // Records what would be opened and reports success, so no browser or mail program starts.
    timeline.setLinkOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    struct Case {
        QString link;
        bool handled;
    };
    // The result says whether the link was handled, not whether it was opened. "mention:0" is
    // handled by the timeline itself and does not reach the opener. The file, javascript and smb
    // links are refused, and the list of opened links shows that the opener was not called for
    // them.
    const Case cases[] = {
        {"https://e.example/a", true}, {"mailto:a@b.c", true}, {"mention:0", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"smb://host/share", false},
    };
    for (const auto &c : cases) EXPECT_EQ(timeline.activateLink(c.link), c.handled) << c.link.toStdString();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://e.example/a"), QUrl("mailto:a@b.c")}));
}

// Dividers are turned into dashes, so the comparison covers the grouping as well as the order. The
// row is the user's own, and its menu ends with edit and delete.
TEST_F(TimelineFixture, MenuAndCopyComeFromTheRow) {
    Message own = message("a", "me", 0, 1);
    own.text = "a &amp; b";
    messages.resetTo({own});
    QStringList values;
    for (const QVariant &entry : timeline.menuEntries(0, {}, false, {}))
        values << (entry.toMap().value("divider").toBool() ? "—" : entry.toMap().value("value").toString());
    EXPECT_EQ(values, (QStringList{"add_reaction", "reply", "create_thread", "—", "copy", "—", "edit", "delete"}));
    // With no selection the whole text is copied, decoded, so "&amp;" becomes "&"; a selection is
    // copied as it is given.
    EXPECT_EQ(timeline.copyText(0, {}), "a & b");
    EXPECT_EQ(timeline.copyText(0, "b"), "b");
    // A row outside the list gives an empty menu.
    EXPECT_TRUE(timeline.menuEntries(5, {}, false, {}).isEmpty());
}

// One attachment for each of three views, so each lands in its own group: the picture under
// images, the PDF under files and the song under audio. The song has no file name, so its type
// alone decides.
TEST_F(TimelineFixture, AttachmentsAreGroupedByTheirViewAndFollowUploads) {
    Message m = message("a", "ann", 0, 1);
    FileAttachment picture;
    picture.fileId = "p1";
    // Upper-case extension and a PNG type on purpose: isGif below can only come from the file
    // name, compared without regard to case.
    picture.fileName = "Cat.GIF";
    picture.mimeType = "image/png";
    picture.fileSize = 2048;
    picture.width = 640;
    picture.height = 480;
    picture.status = FileAttachmentStatus::uploading;
    FileAttachment pdf;
    pdf.fileId = "d1";
    pdf.fileName = "report.pdf";
    pdf.mimeType = "application/pdf";
    FileAttachment song;
    song.fileId = "s1";
    song.mimeType = "audio/ogg";
    m.attachments = {picture, pdf, song};
    messages.resetTo({m});

    QVariantMap groups = at(0, TimelineModel::AttachmentGroupsRole).toMap();
    EXPECT_EQ(groups.value("count").toInt(), 3);
    const QVariantList images = groups.value("images").toList();
    ASSERT_EQ(images.size(), 1);
    const QVariantMap image = images.first().toMap();
    EXPECT_EQ(image.value("file_id").toString(), "p1");
    EXPECT_EQ(image.value("status").toString(), "uploading");
    EXPECT_TRUE(image.value("isGif").toBool());
    EXPECT_EQ(image.value("width").toInt(), 640);
    // 2048 bytes are 2 units of 1024, shown with one decimal.
    EXPECT_EQ(image.value("sizeText").toString(), "2.0 KB");
    // The map reads back as the same record, so the views can hand it to the layout rules.
    EXPECT_TRUE(FileAttachment::fromJson(QJsonObject::fromVariantMap(image)).sameAs(picture));
    EXPECT_EQ(groups.value("files").toList().size(), 1);
    EXPECT_EQ(groups.value("audio").toList().size(), 1);
    EXPECT_TRUE(groups.value("videos").toList().isEmpty());

    // The upload ends: the row tells its views.
    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    // Only the status differs from the record already in the list, and that alone must resend the
    // attachments.
    m.attachments[0] = picture.copyWith(FileAttachmentStatus::ready);
    messages.replace(m);
    bool told = false;
    for (const auto &args : changed) told |= args.at(2).value<QList<int>>().contains(TimelineModel::AttachmentGroupsRole);
    EXPECT_TRUE(told);
    groups = at(0, TimelineModel::AttachmentGroupsRole).toMap();
    EXPECT_EQ(groups.value("images").toList().first().toMap().value("status").toString(), "ready");

    // A deleted message shows none of its files.
    Message deleted = m;
    // The attachments are still in the record, so the count of 0 comes from the deleted flag.
    deleted.isDeleted = true;
    messages.replace(deleted);
    EXPECT_EQ(at(0, TimelineModel::AttachmentGroupsRole).toMap().value("count").toInt(), 0);
}

// Author and mention taps open profiles from the conversation's list only; a thread's list offers
// neither. A row shown on its own (a thread's root) offers nothing and keeps none of the list's marks.
TEST_F(TimelineFixture, ProfileTapsAndActsFollowWhereTheRowsAreShown) {
    // An own message with a thread of two replies has something for each mark: ownership, a
    // delivery state and a thread strip. Their absence later is then a result of the standalone
    // setting, not of an empty message.
    Message own = message("a", "me", 0, 1);
    own.thread = ThreadInfo{};
    own.thread->threadId = "t1";
    own.thread->replyCount = 2;
    messages.resetTo({own});
    // Reads the map again on each call, so the checks follow the setting changed just before.
    const auto actions = [&] { return at(0, TimelineModel::ActionsRole).toMap(); };
    EXPECT_TRUE(actions().value("authorTap").toBool());
    EXPECT_TRUE(actions().value("mentionTap").toBool());

    // A thread's list is told apart by this setting: no thread can start inside a thread, and the
    // profile taps go with it.
    timeline.setCanStartThread(false);
    EXPECT_FALSE(actions().value("authorTap").toBool());
    EXPECT_FALSE(actions().value("mentionTap").toBool());
    EXPECT_TRUE(actions().value("reply").toBool()) << "the rest stays";

    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    timeline.setStandalone(true);
    // A single signal covers the whole switch, though many roles change with it.
    EXPECT_EQ(changed.count(), 1);
    // Goes through the whole map, so an action added later is held to the same rule.
    for (const QVariant &offered : actions()) EXPECT_FALSE(offered.toBool());
    EXPECT_FALSE(at(0, TimelineModel::IsOwnRole).toBool());
    EXPECT_FALSE(at(0, TimelineModel::GroupedRole).toBool());
    EXPECT_FALSE(stripOf(0).shown);
    EXPECT_EQ(at(0, TimelineModel::DateSeparatorRole).toString(), "");
    EXPECT_EQ(headerOf(0).delivery, "");
    EXPECT_FALSE(at(0, TimelineModel::SegmentsRole).toList().isEmpty()) << "the body still shows";
}

// What each part of a row shows comes from its own record, derived from the message alone.
TEST(TimelineRowContent, EachPartReadsItsRecordFromTheMessage) {
    Message bot = message("a", "bot1", 0, 1);
    bot.authorType = "bot";
    // Upper case, to show that the severity is still recognised in that form.
    bot.severity = "CRITICAL";
    bot.editedAt = kNoon;
    MessageHeaderContent header = timelinecontent::header(bot, false);
    EXPECT_EQ(header.labels, QStringList{"Бот"});
    EXPECT_EQ(header.severityText, "Критично");
    EXPECT_TRUE(header.severityCritical);
    EXPECT_TRUE(header.edited);
    EXPECT_EQ(header.delivery, "") << "the mark only where the row asks for it";
    EXPECT_EQ(header.time, "12:00");

    Message system = bot;
    system.isSystem = true;
    // The field is set but holds an invalid date, which must not count as an edit.
    system.editedAt = QDateTime();  // an unreadable edit time shows no mark
    header = timelinecontent::header(system, false);
    EXPECT_TRUE(header.labels.isEmpty());
    EXPECT_EQ(header.severityText, "");
    EXPECT_FALSE(header.edited);

    Message own = message("b", "me", 0, 2);
    own.status = MessageStatus::failed;
    EXPECT_EQ(timelinecontent::header(own, true).delivery, "failed");
    own.authorIsDeleted = true;
    // The account's own name gives way to a fixed text once the author is deleted.
    EXPECT_EQ(timelinecontent::header(own, true).authorName, "Удалённый аккаунт");

    struct Case {
        const char *name;
        QList<ReactionSummary> reactions;
        qint64 count;
        bool deleted;
        bool shown;
        int chips;
        int skeletons;
    };
    // The values are the key, the emoji, a count of 2, the user's own mark and no known users.
    const ReactionSummary like{"thumbs_up", "👍", 2, true, {}};
    // Loaded reactions give chips and no placeholders; a count of 5 alone gives three placeholders
    // and no chips. The deleted case has the same data as the loaded one and shows neither.
    const Case cases[] = {
        {"none", {}, 0, false, false, 0, 0},
        {"loaded", {like}, 2, false, true, 1, 0},
        {"counted, not loaded", {}, 5, false, true, 0, 3},
        {"deleted", {like}, 2, true, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message m = message("c", "ann", 0, 3);
        m.reactions = c.reactions;
        m.reactionCount = c.count;
        m.isDeleted = c.deleted;
        const ReactionChipsContent r = timelinecontent::reactionChips(m);
        EXPECT_EQ(r.shown, c.shown);
        EXPECT_EQ(r.chips.size(), c.chips);
        EXPECT_EQ(r.skeletons, c.skeletons);
    }

    // The strip's second avatar is the last replier, named from the list's names, only when it is
    // someone other than the root's author.
    struct StripCase {
        const char *name;
        int replies;
        QString lastAuthor;
        bool shown;
        QString secondId;
        QString secondName;
    };
    // Only bob has an entry, which leaves zed to show the "?" used for an unknown replier.
    const QHash<QString, QString> names{{"bob", "Боб"}};
    // The root's author is ann throughout. When she also answered last, the second id stays empty,
    // so the same avatar is not shown twice. With no replies the strip is hidden even though the
    // message has a thread record.
    const StripCase strips[] = {
        {"no replies", 0, "bob", false, "", ""},
        {"the author answered last", 2, "ann", true, "", ""},
        {"a known replier", 2, "bob", true, "bob", "Боб"},
        {"a replier the list does not know", 2, "zed", true, "zed", "?"},
    };
    for (const StripCase &c : strips) {
        SCOPED_TRACE(c.name);
        Message root = message("d", "ann", 0, 4);
        ThreadInfo thread;
        thread.threadId = "t";
        thread.replyCount = c.replies;
        thread.lastAuthorId = c.lastAuthor;
        root.thread = thread;
        const ThreadStripContent strip = timelinecontent::threadStrip(root, "me", names, kNoon);
        EXPECT_EQ(strip.shown, c.shown);
        // A hidden strip's other fields are not specified, so they are not compared.
        if (!c.shown) continue;
        EXPECT_EQ(strip.rootAuthorId, "ann");
        EXPECT_EQ(strip.lastAuthorId, c.secondId);
        EXPECT_EQ(strip.lastAuthorName, c.secondName);
    }
}

namespace {

// A kind that finds its content in the bot metadata by a marker, as a poll or a form would.
BotContentKinds::Kind markedKind(const QString &name, const QString &marker) {
    return {name, QUrl(name + "View.qml"), [marker](const Message &m) -> std::optional<QVariant> {
                if (!m.botMetadataJson || !m.botMetadataJson->contains(marker)) return std::nullopt;
                return QVariant(marker);
            }};
}

// Keeps the order of the parts, so the comparisons below check the order too.
QStringList kindsOf(const QVariant &parts) {
    QStringList kinds;
    for (const QVariant &part : parts.toList()) kinds << part.value<BotContentPart>().kind;
    return kinds;
}

} // namespace

// The bot content place holds a part for each known kind the message carries, in the kinds'
// order; by default no kind is known and every row's place is empty.
TEST_F(TimelineFixture, BotContentPartsComeFromTheKnownKindsInTheirOrder) {
    Message m = message("a", "bot1", 0, 1);
    m.botMetadataJson = QString("poll form");
    Message plain = message("b", "ann", 1, 2);
    messages.resetTo({plain, m});
    EXPECT_TRUE(at(1, TimelineModel::BotContentRole).toList().isEmpty()) << "no kind known";

    BotContentKinds kinds;
    EXPECT_TRUE(kinds.add(markedKind("form", "form")));
    EXPECT_TRUE(kinds.add(markedKind("poll", "poll")));
    EXPECT_TRUE(kinds.add(markedKind("rich", "rich")));
    EXPECT_FALSE(kinds.add(markedKind("poll", "other"))) << "one view per kind";
    // A kind also needs a name and a function that reads its content; the next two calls each lack
    // one of them.
    EXPECT_FALSE(kinds.add({"", QUrl("X.qml"), [](const Message &) { return std::optional<QVariant>(); }}));
    EXPECT_FALSE(kinds.add({"none", QUrl("X.qml"), {}}));

    QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
    timeline.setBotContentKinds(&kinds);
    ASSERT_EQ(changed.count(), 1);
    // Only the bot content is sent again, so bodies and headers are not rebuilt when the kinds are
    // set.
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{TimelineModel::BotContentRole});
    EXPECT_EQ(kindsOf(at(1, TimelineModel::BotContentRole)), (QStringList{"form", "poll"}));
    EXPECT_TRUE(at(0, TimelineModel::BotContentRole).toList().isEmpty());
    const BotContentPart poll = at(1, TimelineModel::BotContentRole).toList().at(1).value<BotContentPart>();
    EXPECT_EQ(poll.view, QUrl("pollView.qml"));
    // The content is "poll" and not "other", so the refused duplicate did not replace the first
    // kind.
    EXPECT_EQ(poll.content.toString(), "poll");

    // An edited message is read again; a deleted or system message shows no bot content.
    changed.clear();
    // Searching the signals for the role, without counting them, allows other roles to be sent
    // with the edit.
    messages.replace(m.copyWith({.botMetadataJson = QString("rich")}));
    bool told = false;
    for (const auto &args : changed) told |= args.at(2).value<QList<int>>().contains(TimelineModel::BotContentRole);
    EXPECT_TRUE(told);
    EXPECT_EQ(kindsOf(at(1, TimelineModel::BotContentRole)), QStringList{"rich"});
    // Copied from the first message, whose metadata still matches two kinds, so the empty result
    // comes from the deleted flag. The system message below is made from it in the same way.
    messages.replace(m.copyWith({.isDeleted = true}));
    EXPECT_TRUE(at(1, TimelineModel::BotContentRole).toList().isEmpty());
    Message system = m;
    system.isSystem = true;
    messages.replace(system);
    EXPECT_TRUE(at(1, TimelineModel::BotContentRole).toList().isEmpty());
}

// A change of a record re-sends the row's body only when the text or the names it shows changed: a
// new body list makes the view build the row's text again, and a read mark reaches every row.
TEST_F(TimelineFixture, ABodyIsResentOnlyWhenItsTextCouldHaveChanged) {
    struct Case {
        const char *what;
        std::function<void(Message &)> change;
        bool body;
        bool attachments;
        // An empty text skips the check of the HTML, so only the case that rewrites the text needs
        // to set it.
        const char *shows = "";  // in the row's text after the change
    };
    // The mention case leaves the text alone and still resends the body, because the name shown
    // comes from the mention's details. The last case changes a field that no finer rule covers,
    // and then both the body and the attachments are sent to be sure.
    const std::vector<Case> cases = {
        {"read by the others", [](Message &m) { m.status = MessageStatus::read; }, false, false},
        {"reactions", [](Message &m) { m.reactionCount = 2; }, false, false},
        {"edited text", [](Message &m) { m.text = "changed @anna"; }, true, false, "changed"},
        {"a mention's name", [](Message &m) { m.mentionDetails[0].displayName = "Анна К."; }, true, false},
        {"deleted", [](Message &m) { m.isDeleted = true; }, true, true},
        {"an attachment", [](Message &m) { m.attachments.append(FileAttachment{.fileId = "f1", .fileName = "a.txt"}); }, false, true},
        {"a change no field names", [](Message &m) { m.systemData = QJsonObject{{"k", 1}}; }, true, true},
    };
    for (const Case &c : cases) {
        Message m = message("a", "ann", 0, 1);
        m.text = "hi @anna";
        m.mentionDetails = {MentionDetail{.type = "user", .targetId = "u7", .displayName = "anna"}};
        // The reset comes before the spy is made, so only the replacement below is recorded.
        messages.resetTo({m});
        QSignalSpy changed(&timeline, &QAbstractItemModel::dataChanged);
        c.change(m);
        messages.replace(m);
        QList<int> roles;
        // Roles from several signals are joined, so it does not matter how the model splits them.
        // An empty role list, which Qt reads as "everything", would not pass: the roles have to be
        // named.
        for (const auto &args : changed) roles += args.at(2).value<QList<int>>();
        EXPECT_EQ(roles.contains(TimelineModel::SegmentsRole), c.body) << c.what;
        // The cut mark depends on the same text as the segments, so the two are sent together or
        // not at all.
        EXPECT_EQ(roles.contains(TimelineModel::BodyCutRole), c.body) << c.what;
        EXPECT_EQ(roles.contains(TimelineModel::AttachmentGroupsRole), c.attachments) << c.what;
        EXPECT_TRUE(roles.contains(TimelineModel::HeaderRole)) << c.what;
        if (*c.shows) {
            const QString html = at(0, TimelineModel::SegmentsRole).toList().value(0).toMap().value("html").toString();
            EXPECT_TRUE(html.contains(QString::fromUtf8(c.shows))) << c.what;
        }
    }
}
