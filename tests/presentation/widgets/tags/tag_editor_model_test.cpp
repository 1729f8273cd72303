/*
 * Drives the tag editor and the lists around it over the real tags and members holders, with the
 * fake service recording what is sent. A test opens the editor on a tag id, or on an empty string
 * for a new tag, changes values through the setters and runs the save or the delete to its end.
 * The result is then read in three places: the editor's own state and signals, the requests in the
 * order they went out, and the tags holder, which the list and permission models also follow.
 */
#include "presentation/widgets/tags/tags_fixture.h"

#include "presentation/widgets/tags/member_permissions_model.h"
#include "presentation/widgets/tags/tag_editor_model.h"
#include "presentation/widgets/tags/tag_list_view_model.h"

#include <QAbstractItemModel>
#include <QSignalSpy>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

class TagEditorModelTest : public TagsFixture {
protected:
    std::unique_ptr<TagEditorModel> editor;

    void SetUp() override {
        TagsFixture::SetUp();
        loadSpace();
        editor = std::make_unique<TagEditorModel>(TagEditorModel::Dependencies{&tags, &members});
    }

    // Values come out as text, so a switch reads "true" or "false". An unknown role name yields
    // key 0, the display role, and no error, so a misspelt name shows up as unexpected values.
    QStringList column(QAbstractItemModel *model, const char *role) const {
        const int key = model->roleNames().key(role);
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i) out.append(model->index(i, 0).data(key).toString());
        return out;
    }
};

} // namespace

TEST_F(TagEditorModelTest, UnsavedChangesFollowWhatDiffersFromTheOpeningValues) {
    using Step = std::function<void(TagEditorModel &)>;
    struct Case {
        const char *name;
        const char *tagId;  // "" : a new tag
        QList<Step> steps;
        bool unsaved;
    };
    // What counts is the difference from the opening values, not whether a setter was called: the
    // name is compared without outer blanks, permission codes without regard to their order, and a
    // change taken back is no change. For a new tag, setMember leaves nothing to save.
    const Case cases[] = {
        {"nothing done", "t1", {}, false},
        {"blanks around the name", "t1", {[](auto &e) { e.setName("  Дизайн "); }}, false},
        {"another name", "t1", {[](auto &e) { e.setName("Дизайн 2"); }}, true},
        {"a new name typed and deleted", "", {[](auto &e) { e.setName("x"); }, [](auto &e) { e.setName(""); }}, false},
        {"the chosen colour tapped clears it", "t1", {[](auto &e) { e.chooseColor("#3b82f6"); }}, true},
        {"a colour chosen and tapped again", "", {[](auto &e) { e.chooseColor("#EF4444"); }, [](auto &e) { e.chooseColor("#EF4444"); }},
         false},
        {"another icon", "t1", {[](auto &e) { e.chooseIcon("bolt"); }}, true},
        {"mention switched", "t1", {[](auto &e) { e.setMentionable(false); }}, true},
        {"a code off and on again, order changed", "t1",
         {[](auto &e) { e.setPermission("space:pin_thread", false); }, [](auto &e) { e.setPermission("space:pin_thread", true); }},
         false},
        {"a code added", "t1", {[](auto &e) { e.setPermission("space:manage", true); }}, true},
        {"a member added", "t1", {[](auto &e) { e.setMember("u3", true); }}, true},
        {"a member removed and given back", "t1", {[](auto &e) { e.setMember("u1", false); }, [](auto &e) { e.setMember("u1", true); }},
         false},
        {"members of a new tag are not edited", "", {[](auto &e) { e.setMember("u3", true); }}, false},
        {"reset", "t1", {[](auto &e) { e.setName("x"); }, [](auto &e) { e.chooseIcon(""); }, [](auto &e) { e.resetChanges(); }}, false},
    };
    for (const Case &c : cases) {
        // The same editor serves every case, so open() has to drop the edits of the one before;
        // left-over changes would make a case that expects false fail.
        editor->open(QString::fromLatin1(c.tagId));
        for (const Step &step : c.steps) step(*editor);
        EXPECT_EQ(editor->hasUnsavedChanges(), c.unsaved) << c.name;
    }
}

TEST_F(TagEditorModelTest, OpensWithTheTagAndItsCarriers) {
    editor->open("t1");
    EXPECT_TRUE(editor->isEdit());
    EXPECT_EQ(editor->title(), "Дизайн");
    EXPECT_TRUE(editor->canDelete());
    QStringList carriers = editor->selectedMemberIds();
    carriers.sort();
    EXPECT_EQ(carriers, (QStringList{"u1", "u2"}));
    EXPECT_EQ(editor->assignedText(), "2 назначено");
    EXPECT_EQ(column(editor->membersModel(), "userId"), (QStringList{"u1", "u2", "u3", "u4"}));
    EXPECT_EQ(column(editor->membersModel(), "checked"), (QStringList{"true", "true", "false", "false"}));
    // Groups by name, each heading in capitals before its switches.
    EXPECT_EQ(column(editor->permissionsModel(), "title"),
              (QStringList{"ГОЛОС", "Модерировать", "КАНАЛЫ", "Закреплять", "ПРОСТРАНСТВО", "Управлять"}));
    // Headings are rows too and read "false" at rows 0, 2 and 4. The switches sit at rows 1, 3 and
    // 5, where t1 grants the first two and not the last.
    EXPECT_EQ(column(editor->permissionsModel(), "on"), (QStringList{"false", "true", "false", "true", "false", "false"}));
    EXPECT_EQ(editor->deleteQuestion(),
              "Тег \"Дизайн\" назначен 2 участник(ам). Удаление снимет тег и связанные права.");

    editor->open("t2");
    EXPECT_FALSE(editor->canDelete());  // protected
    editor->open("");
    EXPECT_FALSE(editor->isEdit());
    EXPECT_EQ(editor->title(), "Новый тег");
    EXPECT_EQ(editor->memberCount(), 0);
}

TEST_F(TagEditorModelTest, SaveSendsTheUpdateThenOneBatchAndReloads) {
    struct Case {
        const char *name;
        std::function<void(TagEditorModel &)> edit;
        QStringList actions;
        int reloads;
    };
    const Case cases[] = {
        {"members unchanged", [](auto &e) { e.setName(" Дизайн UI "); }, {"UPDATE"}, 1},
        {"one added, one removed",
         [](auto &e) {
             e.setMember("u3", true);
             e.setMember("u1", false);
         },
         {"UPDATE", "ADD_MEMBER", "REMOVE_MEMBER"}, 2},
        {"only added", [](auto &e) { e.setMember("u4", true); }, {"UPDATE", "ADD_MEMBER"}, 2},
    };
    // The rounds build on each other: t1 starts with u1 and u2, the second round leaves u2 and u3,
    // the third adds u4. The expected actions and reload counts are for one round alone.
    for (const Case &c : cases) {
        loadSpace();
        editor->open("t1");
        c.edit(*editor);
        QSignalSpy saved(editor.get(), &TagEditorModel::saved);
        runTask(editor->runSave());
        // The update comes first and the addition goes out before the removal; member changes cost
        // one further reload, not one for each member.
        EXPECT_EQ(manageActions(), c.actions) << c.name;
        EXPECT_EQ(client.count("space.tags.list"), c.reloads) << c.name;
        ASSERT_EQ(saved.size(), 1) << c.name;
        EXPECT_EQ(saved.at(0).at(0).toString(), "t1") << c.name;
    }
    // The batch named this tag and the trimmed name went out.
    const auto sent = client.requestsOf("space.tag.manage");
    EXPECT_EQ(sent.at(0).payload->value("tag").toObject().value("id").toString(), "t1");
    QStringList carriers = tags.userIdsForTag("t1");
    carriers.sort();
    EXPECT_EQ(carriers, (QStringList{"u2", "u3", "u4"}));
    EXPECT_EQ(tags.tagsById().value("t1").name, "Дизайн UI");
}

TEST_F(TagEditorModelTest, FailedSavesKeepThePageAndSayWhy) {
    editor->open("t1");
    editor->setName("   ");
    runTask(editor->runSave());
    EXPECT_EQ(editor->error(), "Введите название тега");
    EXPECT_EQ(client.count("space.tag.manage"), 0);

    editor->setName("Backend");
    editor->setMember("u3", true);
    // "Backend" is the name of the other tag, yet the UPDATE still goes out: the clash is reported
    // by the service, and its text is shown with a capital first letter.
    refuseManage = "tag with this name already exists";
    QSignalSpy saved(editor.get(), &TagEditorModel::saved);
    runTask(editor->runSave());
    EXPECT_EQ(editor->error(), "Tag with this name already exists");
    EXPECT_FALSE(editor->saving());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(manageActions(), QStringList{"UPDATE"});  // no member changes after a failed update
    EXPECT_EQ(editor->name(), "Backend");                // the entered values stay
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

TEST_F(TagEditorModelTest, ANewTagFromTheAssignerIsGivenToTheMember) {
    editor->open("");
    editor->setAssignToUserId("u4");
    editor->setName("  Ревьюеры ");
    editor->chooseColor("#22C55E");
    editor->chooseIcon("shield");
    editor->setPermission("space:pin_thread", true);
    editor->setPermission("voice:moderate", true);
    QSignalSpy saved(editor.get(), &TagEditorModel::saved);
    // The id is not known until the service has answered CREATE, so ADD_MEMBER has to wait for
    // that answer; t100 is then given to u4 and handed out by the saved signal.
    runTask(editor->runSave());
    ASSERT_EQ(saved.size(), 1);
    const QString id = saved.at(0).at(0).toString();
    EXPECT_EQ(id, "t100");
    EXPECT_EQ(manageActions(), (QStringList{"CREATE", "ADD_MEMBER"}));
    const QJsonObject created = client.requestsOf("space.tag.manage").first().payload->value("tag").toObject();
    // The whole object is compared, so an extra field would fail too: the payload has no id, the
    // name is trimmed, and is_mentionable is true without having been set here.
    EXPECT_EQ(created, jsonObject(R"({"name": "Ревьюеры", "permissions": ["space:pin_thread", "voice:moderate"],
        "is_mentionable": true, "color": "#22C55E", "icon": "shield"})"));
    EXPECT_EQ(tags.tagIdsForUser("u4"), QStringList{id});
}

TEST_F(TagEditorModelTest, DeleteClosesOrSaysWhy) {
    editor->open("t1");
    refuseManage = "permission denied";
    QSignalSpy failed(editor.get(), &TagEditorModel::deleteFailed);
    QSignalSpy deleted(editor.get(), &TagEditorModel::deleted);
    runTask(editor->runDelete());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    // The refusal held for one request, so the second attempt goes through without the test
    // clearing it, and the tag leaves the holder.
    runTask(editor->runDelete());
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_FALSE(tags.tagsById().contains("t1"));
}

TEST_F(TagEditorModelTest, ListsFollowTheHolderRowByRow) {
    TagListViewModel panel(&tags);
    EXPECT_EQ(column(panel.rows(), "name"), (QStringList{"Backend", "Дизайн"}));
    EXPECT_EQ(column(panel.rows(), "usersText"), (QStringList{"1 участн.", "2 участн."}));
    EXPECT_EQ(column(panel.rows(), "permissionsText"), (QStringList{"", "2 прав"}));
    EXPECT_EQ(panel.limitLine(), "Лимит тегов: 2/20");

    // The assigner offers what the member lacks, narrowed by the search.
    TagListViewModel candidates(&tags);
    candidates.setMemberUserId("u1");
    EXPECT_EQ(column(candidates.rows(), "name"), QStringList{"Backend"});
    candidates.setSearch("zz");
    EXPECT_EQ(candidates.count(), 0);
    EXPECT_EQ(candidates.notFoundLine(), "Тег \"zz\" не найден");

    // An assignment reaches both lists as changed rows, never as a reset.
    QSignalSpy resets(panel.rows(), &QAbstractItemModel::modelReset);
    // Both spies are set up before the assignment. Giving t2 to u3 raises its count from 1 to 2 in
    // one row, so one dataChanged is expected and no reset.
    QSignalSpy changedRows(panel.rows(), &QAbstractItemModel::dataChanged);
    runTask(tags.assignTagToUsers("t2", {"u3"}));
    EXPECT_EQ(column(panel.rows(), "usersText"), (QStringList{"2 участн.", "2 участн."}));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(changedRows.size(), 1);

    // A member's sheet: the union of their tags' codes, each switch once.
    MemberPermissionsModel sheet(&tags);
    // u2 carries both tags, but "Backend" grants nothing, so the two codes come from t1. They are
    // listed with space before voice, while the rows below follow the group headings.
    sheet.setUserId("u2");
    EXPECT_EQ(sheet.tags().size(), 2);
    EXPECT_EQ(sheet.grantedCodes(), (QStringList{"space:pin_thread", "voice:moderate"}));
    EXPECT_EQ(column(sheet.permissionsModel(), "on"), (QStringList{"false", "true", "false", "true", "false", "false"}));
    // u4 carries no tag, so the sheet must drop what it showed for u2 and end up without grants.
    sheet.setUserId("u4");
    EXPECT_TRUE(sheet.tags().isEmpty());
    EXPECT_FALSE(sheet.hasGrants());
}
