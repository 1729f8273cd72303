// The slash pop-up's rules: which status row stands in for the list, the heading, row heights by
// window and row width, the typed part of a trigger, where the list scrolls to keep the selection
// seen, and the rows changing row by row.
#include "presentation/widgets/composer/slash_command_picker_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::slashpicker;

namespace {

SlashCommand command(const QString &trigger, const QString &description = {}, std::optional<QString> hint = std::nullopt,
                     bool builtin = false) {
    return {trigger, description, std::move(hint), builtin};
}

QList<SlashCommand> commands(const QStringList &triggers) {
    QList<SlashCommand> out;
    for (const QString &t : triggers) out << command(t, "d " + t);
    return out;
}

// Reads the rows back through the model's own index and role, so it shows what a view would get,
// not what was passed to update().
QStringList triggersShown(const SlashCommandPickerModel &m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), SlashCommandPickerModel::TriggerRole).toString();
    return out;
}

} // namespace

TEST(SlashPickerStatus, TheFirstConditionThatHoldsWins) {
    struct Case {
        const char *name;
        bool loading;
        std::optional<QString> error;
        QString query;
        int count;
        Status status;
        QString text;
    };
    // The count is the number of commands left after filtering. Loading is tested first, then a
    // failure, and only then an empty list, which says "nothing found" if something was typed and
    // "no commands" if not. Error and query are judged without their blanks, so two spaces are no
    // failure and one space is no query.
    const Case cases[] = {
        {"loading while old commands exist", true, std::nullopt, "", 3, Status::loading, "Загружаем команды..."},
        {"loading beats a failure", true, QString("timeout"), "po", 0, Status::loading, "Загружаем команды..."},
        {"a failure with a query is no 'nothing found'", false, QString("timeout"), "po", 0, Status::failed,
         "Не удалось загрузить команды"},
        {"a failure hides the list it kept", false, QString("timeout"), "", 2, Status::failed, "Не удалось загрузить команды"},
        {"a blank failure text is none", false, QString("  "), "", 2, Status::list, ""},
        {"nothing matches the query", false, std::nullopt, "zz", 0, Status::nothingFound, "Ничего не найдено"},
        {"a blank query is no query", false, std::nullopt, " ", 0, Status::noCommands, "Нет доступных команд"},
        {"no commands at all", false, std::nullopt, "", 0, Status::noCommands, "Нет доступных команд"},
        {"the list", false, std::nullopt, "po", 1, Status::list, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Status s = statusFor(c.loading, c.error, c.query, c.count);
        EXPECT_EQ(s, c.status);
        EXPECT_EQ(statusText(s), c.text);
    }
}

TEST(SlashPickerLayout, HeadingFromFourCommandsAndRowHeightsByWindowAndRow) {
    EXPECT_FALSE(hasHeading(3));
    EXPECT_TRUE(hasHeading(4));

    struct Case {
        qreal window;
        qreal row;
        bool selected;
        bool hint;
        int height;
        bool compact;
    };
    // A row is compact when the window is under 600 or the row under 480; either is enough, and
    // the limits themselves still count as wide. Wide rows are 40 high. Compact rows are 48, and
    // 64 only when both selected and hinted, as the hint then goes below.
    const Case cases[] = {
        {1280, 520, false, false, 40, false}, {1280, 520, true, true, 40, false},  // wide: the hint is a chip
        {600, 480, true, true, 40, false},    {599, 520, false, false, 48, true},  // a narrow window
        {1280, 479, false, true, 48, true},                                         // a narrow row
        {1280, 479, true, true, 64, true},    {500, 500, true, true, 64, true},    // selected, hint below
        {500, 500, true, false, 48, true},    {500, 500, false, true, 48, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("window %1, row %2, selected %3, hint %4").arg(c.window).arg(c.row).arg(c.selected).arg(c.hint).toStdString());
        EXPECT_EQ(rowHeight(c.window, c.row, c.selected, c.hint), c.height);
        EXPECT_EQ(isCompact(c.window, c.row), c.compact);
    }
    // Takes only the window, so it cannot tell a narrow row in a wide window; rowHeight() needs
    // both widths for that.
    EXPECT_EQ(stepHeight(600), 40);
    EXPECT_EQ(stepHeight(599), 48);
}

TEST(SlashPickerTrigger, TheTypedPartIsHighlightedIgnoringCaseInTheTriggersOwnLetters) {
    struct Case {
        const char *name;
        QString trigger;
        QString query;
        TriggerParts parts;
    };
    // The query comes without the slash, so the typed part is one longer: "po" takes "/po" from
    // "/poll". The letters are the trigger's own, which keeps the capital in "/Poll". When the
    // trigger does not start with the query, or there is no query, the typed part is empty, slash
    // included, and the rest holds the whole trigger.
    const Case cases[] = {
        {"typed start", "/poll", "po", {"/po", "ll"}},
        {"a capital in the trigger", "/Poll", "po", {"/Po", "ll"}},
        {"a capital in the query", "/poll", "PO", {"/po", "ll"}},
        {"the whole trigger", "/poll", "poll", {"/poll", ""}},
        {"matched through the description only", "/vote", "po", {"", "/vote"}},
        {"no query", "/poll", "", {"", "/poll"}},
        {"a query longer than the trigger", "/po", "pollster", {"", "/po"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitTrigger(c.trigger, c.query), c.parts);
    }
}

// The selected row is brought into sight whole, measured as it is laid out: a narrow panel in a
// wide window has 48-high rows and the selected one with a hint is 64 high (counting 40 per row
// left the selection under the panel's edge).
TEST(SlashPickerScroll, TheSelectionIsBroughtIntoSightWhateverTheRowHeights) {
    // One flag per command, so the length of the list is also the number of rows: ten shows the
    // heading, and the three-row case below does not.
    const QList<bool> plain(10, false);
    QList<bool> hinted = plain;
    hinted[7] = true;
    struct Case {
        const char *name;
        int selected;
        QList<bool> hints;
        qreal window;
        qreal rowWidth;
        // As the cases use it, its values are the current scroll position, the height of the
        // visible part, the furthest scroll position, and whether the list is on screen.
        ScrollView view;
        // No value means do not scroll, which differs from 0.0, a real move to the very top.
        std::optional<qreal> target;
    };
    // Rows start at 4 + 26 = 30 with the heading, or at 4 without it: row 1 starts at 30 + 40 =
    // 70, and row 2 of three at 4 + 80 = 84. The last row adds the padding, 434 − 280 = 154, and
    // the same target is cut to 100 when the list scrolls no further. Row 2 of ten spans 110 to
    // 150, inside a view of 0 to 280, so nothing moves.
    const Case cases[] = {
        {"seen already", 2, plain, 1280, 520, {0, 280, 200, true}, std::nullopt},
        // Padding 4 + heading 26 + 7 × 40 = 310; its bottom 350 meets the view's bottom at 350 − 280.
        {"below the view: its bottom meets the view's bottom", 7, plain, 1280, 520, {0, 280, 200, true}, 70.0},
        {"above the view: its top to the top", 1, plain, 1280, 520, {150, 280, 200, true}, 70.0},
        {"the first row above the view shows the heading too", 0, plain, 1280, 520, {150, 280, 200, true}, 0.0},
        {"no heading under four commands", 2, QList<bool>(3, false), 1280, 520, {100, 280, 100, true}, 84.0},
        {"a narrow window: 48 a row", 6, plain, 500, 500, {0, 280, 300, true}, 4 + 26 + 7 * 48 - 280.0},
        {"a narrow panel in a wide window: 48 a row", 6, plain, 1280, 400, {0, 280, 300, true}, 4 + 26 + 7 * 48 - 280.0},
        {"the selected compact row with a hint is 64 high", 7, hinted, 1280, 400, {0, 280, 300, true},
         4 + 26 + 7 * 48 + 64 - 280.0},
        {"the hint only counts while compact", 7, hinted, 1280, 520, {0, 280, 200, true}, 70.0},
        {"the last row shows the padding under it", 9, plain, 1280, 520, {0, 280, 200, true}, 4 + 26 + 10 * 40 + 4 - 280.0},
        {"a shorter view", 3, plain, 1280, 520, {0, 120, 200, true}, 4 + 26 + 4 * 40 - 120.0},
        {"kept within the scroll range", 9, plain, 1280, 520, {0, 280, 100, true}, 100.0},
        {"not on screen", 9, plain, 1280, 520, {0, 280, 200, false}, std::nullopt},
        {"no commands", 0, {}, 1280, 520, {0, 280, 0, true}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrollTarget(c.selected, c.hints, c.window, c.rowWidth, c.view), c.target);
    }
}

TEST(SlashPickerRows, ShowTheCommandsWithTheirPartsAndSayWhatTheyAre) {
    SlashCommandPickerModel model;
    // Listens to the model and checks its row signals and indexes as it changes; in Fatal mode a
    // broken rule aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // update() does not filter: "/deploy" is passed beside the query "po" and stays, because
    // matching is done before the rows get here.
    model.update({command("/poll", "Создать опрос", QString("вопрос"), true), command("/deploy", "", QString("  "))}, "po", 0,
                 false, std::nullopt);
    ASSERT_EQ(model.count(), 2);
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, SlashCommandPickerModel::TypedRole).toString(), "/po");
    EXPECT_EQ(at(0, SlashCommandPickerModel::RestRole).toString(), "ll");
    EXPECT_TRUE(at(0, SlashCommandPickerModel::SelectedRole).toBool());
    EXPECT_TRUE(at(0, SlashCommandPickerModel::HasHintRole).toBool());
    EXPECT_EQ(at(0, SlashCommandPickerModel::AccessibleLabelRole).toString(), "/poll, Создать опрос, встроенная команда");
    EXPECT_EQ(at(1, SlashCommandPickerModel::TypedRole).toString(), "") << "matched some other way than by its trigger";
    EXPECT_FALSE(at(1, SlashCommandPickerModel::HasHintRole).toBool()) << "a blank hint is none";
    EXPECT_EQ(at(1, SlashCommandPickerModel::UsageHintRole).toString(), "");
    // An empty description still leaves its separator, so the label has two commas in a row.
    EXPECT_EQ(at(1, SlashCommandPickerModel::AccessibleLabelRole).toString(), "/deploy, , команда бота");
    EXPECT_FALSE(model.statusVisible());
    EXPECT_FALSE(model.headingVisible());
}

TEST(SlashPickerRows, AMovedSelectionTouchesTwoRowsAndANarrowerQueryRemovesOnlyWhatLeft) {
    SlashCommandPickerModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<SlashCommand> all = commands({"/poll", "/remind", "/deploy", "/roll"});
    // The first fill comes before the spies are made, so its inserted rows are not counted below.
    model.update(all, "", 0, false, std::nullopt);
    EXPECT_TRUE(model.headingVisible());

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &SlashCommandPickerModel::selectionMoved);

    // Moving from row 0 to row 2 reports each as a range of one row with only the selected role,
    // so row 1 between them is not redrawn.
    model.update(all, "", 2, false, std::nullopt);
    ASSERT_EQ(changedRows.size(), 2) << "the row left and the row reached";
    for (const auto &args : changedRows) {
        EXPECT_EQ(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
        EXPECT_EQ(args.at(2).value<QList<int>>(), QList<int>{SlashCommandPickerModel::SelectedRole});
    }
    EXPECT_EQ(moved.size(), 1);

    changedRows.clear();
    model.update(all, "", 2, false, std::nullopt);
    EXPECT_TRUE(changedRows.isEmpty());
    EXPECT_EQ(moved.size(), 1) << "nothing moved, nothing to scroll";

    // "/r": "/remind" and "/roll" stay (highlighted), "/poll" and "/deploy" go.
    model.update({all.at(1), all.at(3)}, "r", 0, false, std::nullopt);
    EXPECT_EQ(triggersShown(model), (QStringList{"/remind", "/roll"}));
    // Rows 0 and 2 leave while row 1 between them stays, so the removals cannot form one range and
    // come as two signals.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(resets.isEmpty());
    EXPECT_FALSE(model.headingVisible());
    EXPECT_EQ(moved.size(), 2) << "fewer rows: the view scrolls again";
    EXPECT_EQ(model.data(model.index(1), SlashCommandPickerModel::TypedRole).toString(), "/r");

    // A load under way stands in for the list; its rows stay for when it ends.
    model.update({all.at(1), all.at(3)}, "r", 0, true, std::nullopt);
    // The status row shows while count() still says 2, so a caller has to look at statusVisible(),
    // not at the count, to know what is drawn.
    EXPECT_TRUE(model.statusVisible());
    EXPECT_EQ(model.statusKind(), "loading");
    EXPECT_EQ(model.count(), 2);
}
