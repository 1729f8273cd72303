/*
 * Drives KeyedListModel through a small concrete model and checks that it reaches the wanted rows
 * by row-level signals, without resets. Rows are written as compact text, turned into items,
 * handed to the model and turned back into text for comparison. A mirror listens to the signals
 * and keeps its own copy, so a test compares the model with its target and the mirror with the
 * same target: wrong signals show up even when the model's own rows are right. Other checks cover
 * the key-to-row lookup, the roles named in change signals, and paging with a bounded window.
 */
#include "presentation/utils/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QSet>

#include <random>

using namespace vintorra;

namespace {

// The id alone decides which row an item belongs to, while equality covers all the fields. Two
// items with the same id and different titles are therefore one row whose content changed.
struct Item {
    QString id;
    QString title;
    int count = 0;

    const QString &key() const { return id; }
    bool operator==(const Item &other) const = default;
};

// The using declarations make the base's row operations public here, so the tests can call them
// directly whatever access the base gives them.
class ItemModel final : public KeyedListModel<Item> {
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, CountRole };

    using KeyedListModel::addPage;
    using KeyedListModel::applyRows;
    using KeyedListModel::insertRows;
    using KeyedListModel::pageFailed;
    using KeyedListModel::removeRowsAt;
    using KeyedListModel::trimTo;
    using KeyedListModel::upsertRow;

    QVariant data(const QModelIndex &index, int role) const override {
        // An index without a row gives a null item, answered with an invalid QVariant.
        const Item *item = rowAt(index);
        if (!item) return {};
        switch (role) {
        case IdRole: return item->id;
        case TitleRole: return item->title;
        case CountRole: return item->count;
        default: return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override { return {{IdRole, "id"}, {TitleRole, "title"}, {CountRole, "count"}}; }

protected:
    // The id is not compared, since before and after are versions of the row with one key. Equal
    // items give an empty list. A new field with a role of its own needs a line here, or its
    // changes would go unnamed.
    QList<int> changedRoles(const Item &before, const Item &after) const override {
        QList<int> roles;
        if (before.title != after.title) roles.append(TitleRole);
        if (before.count != after.count) roles.append(CountRole);
        return roles;
    }
};

// Items from a compact text: "a b:x c::3" is a (title "a"), b with title "x", c with count 3.
QList<Item> items(const QString &text) {
    QList<Item> out;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char(':'));
        // "c::3" splits into "c", "" and "3": the empty title falls back to the id and the count
        // is 3. A bare "a" has no second or third part, and value() then gives an empty string, so
        // the title is "a" and the count 0.
        Item item{parts.at(0), parts.value(1).isEmpty() ? parts.at(0) : parts.at(1), parts.value(2).toInt()};
        out.append(item);
    }
    return out;
}

// The reverse of items(), leaving out what items() fills in by itself. An item d with title "d"
// and count 4 becomes "d::4", and one with title "d" and count 0 just "d". Ids and titles must
// hold no spaces or colons, or the text would not read back as the same items.
QString text(const QList<Item> &list) {
    QStringList words;
    for (const Item &item : list) {
        QString word = item.id;
        if (item.title != item.id || item.count) word += QLatin1Char(':') + (item.title == item.id ? QString() : item.title);
        if (item.count) word += QLatin1Char(':') + QString::number(item.count);
        words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

// What a view sees: a copy of the rows kept up to date from the model's signals alone, reading the
// model only for rows it is told are new or changed; plus a log of those signals.
class ViewMirror {
public:
    // The lambdas keep a pointer to this mirror and have no context object to disconnect them, so
    // the mirror must stay at its address and alive for as long as the model emits signals.
    explicit ViewMirror(ItemModel &model) : m_model(model) {
        rebuild();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            // Going upwards puts each row at its final place: for rows 1 to 2, the insert at 1 is
            // done before 2 is filled. The signal comes after the model has changed, so read(row)
            // already finds the new row.
            for (int row = first; row <= last; ++row) m_rows.insert(row, read(row));
            log.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            m_rows.remove(first, last - first + 1);
            log.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int before) {
                             const QList<Item> block = m_rows.mid(first, last - first + 1);
                             m_rows.remove(first, block.size());
                             // Qt gives the target as a row number from before the move. Moving
                             // row 0 of four to the back arrives as before = 4; with the block
                             // taken out three rows remain, so it goes in at 4 - 1 = 3. A move
                             // towards the front needs no correction, because the rows ahead of
                             // the target have not shifted.
                             const int at = before > first ? before - static_cast<int>(block.size()) : before;
                             for (int i = 0; i < block.size(); ++i) m_rows.insert(at + i, block.at(i));
                             log.append(QStringLiteral("move %1 to %2").arg(first).arg(before));
                             ++moves;
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             QStringList names;
                             for (int role : roles) names.append(QString::fromLatin1(m_model.roleNames().value(role)));
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 // The old copy is kept so that a signal for a row whose content
                                 // stayed the same can be caught; such needless reports are
                                 // collected by id.
                                 const Item before = m_rows.at(row);
                                 m_rows[row] = read(row);
                                 if (before == m_rows.at(row)) unchangedRowsReported.append(before.id);
                             }
                             log.append(QStringLiteral("changed %1-%2 [%3]").arg(from.row()).arg(to.row()).arg(names.join(',')));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            rebuild();
            log.append(QStringLiteral("reset"));
            ++resets;
        });
    }

    const QList<Item> &rows() const { return m_rows; }
    QStringList log;
    QStringList unchangedRowsReported;
    int moves = 0;
    int resets = 0;

private:
    // Reads through data() and the roles as a view would, not through the model's item list, so a
    // wrong answer for a role shows up as a wrong mirror row.
    Item read(int row) const {
        const QModelIndex at = m_model.index(row);
        return {at.data(ItemModel::IdRole).toString(), at.data(ItemModel::TitleRole).toString(),
                at.data(ItemModel::CountRole).toInt()};
    }
    void rebuild() {
        m_rows.clear();
        for (int row = 0; row < m_model.rowCount(); ++row) m_rows.append(read(row));
    }

    ItemModel &m_model;
    QList<Item> m_rows;
};

// The order of the members matters: the model is built first and destroyed last, because the
// tester and the mirror both refer to it. Both are attached while the model is still empty and so
// follow it from its first row.
struct Watched {
    ItemModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ViewMirror view{model};
};

} // namespace

TEST(KeyedListModel, MovesToEveryTargetWithRowLevelSignals) {
    struct Case {
        const char *name;
        QString before;
        QString after;
        QString expected;  // when the target repeats a key
        // An upper bound, not an exact count.
        int maxMoves;
    };
    // Rows that keep their order among themselves can stay put, which gives the bounds. In
    // "reversed" only one of six rows can stay, leaving 5 moves; in "two rows swap" b and c stay,
    // leaving 2. Cases with no reordering allow no move at all.
    const Case cases[] = {
        {"one row to the front", "a b c d e", "e a b c d", {}, 1},
        {"one row to the back", "a b c d e", "b c d e a", {}, 1},
        {"two rows swap", "a b c d", "d b c a", {}, 2},
        {"reversed", "a b c d e f", "f e d c b a", {}, 5},
        {"insert, move and remove mixed", "a b c d e", "f e c:renamed a g", {}, 2},
        {"moves and changed content", "a b c d", "d::4 c b a:x", {}, 3},
        {"new rows between moved ones", "a b c", "x c y a z b", {}, 2},
        {"a repeated key is kept once", "a b", "b a b c a", "b a c", 1},
        {"empty to full", "", "a b c", {}, 0},
        {"full to empty", "a b c", "", {}, 0},
        {"nothing changes", "a b c", "a b c", {}, 0},
        {"only content", "a b c", "a b::7 c:z", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.model.applyRows(items(c.before));
        // Drops the entries of the first fill, so a failure message lists only the signals of the
        // change under test.
        w.view.log.clear();

        w.model.applyRows(items(c.after));
        // Passing the target through items() and text() brings it to the same spelling as the
        // model's rows.
        const QString expected = c.expected.isEmpty() ? text(items(c.after)) : c.expected;
        EXPECT_EQ(text(w.model.rows()), expected);
        EXPECT_EQ(text(w.view.rows()), expected) << w.view.log.join("; ").toStdString();
        EXPECT_EQ(w.view.resets, 0);
        EXPECT_LE(w.view.moves, c.maxMoves) << w.view.log.join("; ").toStdString();
        EXPECT_TRUE(w.view.unchangedRowsReported.isEmpty()) << w.view.unchangedRowsReported.join(' ').toStdString();
        for (qsizetype i = 0; i < w.model.rows().size(); ++i) EXPECT_EQ(w.model.rowOf(w.model.rows().at(i).id), i);
    }
}

TEST(KeyedListModel, ChangedRowsNameOnlyTheirChangedRoles) {
    Watched w;
    w.model.applyRows(items("a b c d"));
    w.view.log.clear();
    w.model.applyRows(items("a b::1 c::1 d:x"));
    // b and c share their roles and are one range; d changed another role.
    EXPECT_EQ(w.view.log, QStringList({"changed 1-2 [count]", "changed 3-3 [title]"}));

    w.view.log.clear();
    // The count is already 1 from the step before, so only the title differs and only that role
    // may be named.
    w.model.upsertRow({"b", "y", 1});
    w.model.upsertRow({"b", "y", 1});  // the same again: nothing to tell
    EXPECT_EQ(w.view.log, QStringList({"changed 1-1 [title]"}));
}

// Random edits (removals, inserts, shuffles of the kept rows, content changes) from a fixed seed:
// every step must end at its target through row-level signals only.
TEST(KeyedListModel, RandomEditsReachTheirTargets) {
    // The fixed seed makes a failing step come back on the next run with the same standard
    // library.
    std::mt19937 random(20250501);
    Watched w;
    int nextId = 0;
    QList<Item> current;
    for (int step = 0; step < 300; ++step) {
        // A kept row has one chance in four of a higher count, so moves and content changes fall
        // into the same step. About one row in five is dropped.
        QList<Item> next;
        for (const Item &item : std::as_const(current))
            if (random() % 5 != 0) next.append({item.id, item.title, random() % 4 == 0 ? item.count + 1 : item.count});
        std::shuffle(next.begin(), next.end(), random);
        // Sorting undoes the shuffle in about a third of the steps, so orderly targets occur
        // beside scrambled ones. Ids compare as text, which puts n10 before n2.
        if (random() % 3 == 0) std::sort(next.begin(), next.end(), [](const Item &a, const Item &b) { return a.id < b.id; });
        const int inserts = static_cast<int>(random() % 6);
        for (int i = 0; i < inserts; ++i) {
            // The counter never goes back, so an id that was dropped does not return and every
            // insert brings a new key.
            const QString id = QStringLiteral("n%1").arg(nextId++);
            // The + 1 allows an insert after the last row, and also keeps the modulus above zero
            // when the list is empty.
            next.insert(static_cast<qsizetype>(random() % (next.size() + 1)), Item{id, id, 0});
        }
        w.model.applyRows(next);
        // Stops at the first wrong step, since later steps start from this one and would only
        // repeat the failure.
        ASSERT_EQ(text(w.model.rows()), text(next)) << "step " << step;
        ASSERT_EQ(text(w.view.rows()), text(next)) << "step " << step;
        current = next;
    }
    EXPECT_EQ(w.view.resets, 0);
    EXPECT_TRUE(w.view.unchangedRowsReported.isEmpty());
}

TEST(KeyedListModel, SingleChangesKeepTheKeyIndex) {
    Watched w;
    w.model.applyRows(items("a b c"));
    // An unknown key joins at the end, while a known one is updated where it stands: the rows
    // become "a:A b c d". Inserting at 1 then skips c and gives "a:A x y b c d", with d at row 5.
    w.model.upsertRow({"d", "d", 0});
    w.model.upsertRow({"a", "A", 0});
    w.model.insertRows(1, items("x c y"));  // c is listed already
    EXPECT_EQ(text(w.model.rows()), "a:A x y b c d");
    EXPECT_EQ(w.model.rowOf("d"), 5);
    // Takes two rows from row 0, a and x, so y moves up to row 0 and a is no longer known.
    w.model.removeRowsAt(0, 2);
    EXPECT_EQ(w.model.rowOf("y"), 0);
    EXPECT_EQ(w.model.rowOf("a"), -1);
    EXPECT_EQ(text(w.view.rows()), "y b c d");
    EXPECT_EQ(w.view.resets, 0);
}

// The key index follows every kind of change without being rebuilt from scratch: a chat at its row
// limit inserts at the top and trims at the bottom, older pages join at the bottom while the top is
// trimmed, and single rows come and go anywhere. After each step every listed key must be found at
// its row and every key that left must be unknown (a stale entry would point at another row).
TEST(KeyedListModel, KeyIndexFollowsMixedChanges) {
    struct Case {
        const char *name;
        const char *steps;  // "set KEYS" (applyRows), "ins AT KEYS", "del FIRST COUNT", "up KEY", "trim front|back LIMIT"
        QString expected;
    };
    // In "inserts near either end", x at 1 gives "a x b c d e f", y at 6 gives "a x b c d e y f",
    // and z at 4 the expected row order. Each position counts in the list as the earlier steps
    // left it. For trim, the word names the edge that loses rows and the number is how many stay.
    const Case cases[] = {
        {"a chat at its limit", "set a b c d; ins 0 n1; trim back 4; ins 0 n2; trim back 4; ins 0 n3 n4; trim back 4",
         "n3 n4 n2 n1"},
        {"older pages in, the top trimmed", "set a b c; ins 3 d e; trim front 4; ins 4 f; trim front 3", "d e f"},
        {"inserts near either end", "set a b c d e f; ins 1 x; ins 6 y; ins 4 z", "a x b c z d e y f"},
        {"removals near either end", "set a b c d e f g; del 1 2; del 3 1; del 0 1", "d e g"},
        {"removal of the exact middle", "set a b c d e f; del 2 2; ins 2 c; del 1 1", "a c e f"},
        {"moves, then single changes", "set a b c d e; set e c a b d; ins 2 x; del 0 1; up q; del 4 1; ins 0 e",
         "e c x a b q"},
        {"listed keys are not inserted twice", "set a b c; ins 1 c z a; ins 0 a", "a z b c"},
        {"emptied and filled again", "set a b c; del 0 3; ins 0 c a; ins 1 b; trim back 2", "c b"},
        {"removal past the end is cut", "set a b c d; del 2 9; ins 2 e", "a b e"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        // Collects every key found in the rows after any step, so that keys which have since left
        // can still be looked up.
        QSet<QString> seen;
        for (const QString &step : QString::fromUtf8(c.steps).split(QLatin1Char(';'))) {
            SCOPED_TRACE(step.toStdString());
            QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString op = words.takeFirst();
            if (op == "set") {
                w.model.applyRows(items(words.join(' ')));
            } else if (op == "ins") {
                const qsizetype at = words.takeFirst().toInt();
                w.model.insertRows(at, items(words.join(' ')));
            } else if (op == "del") {
                w.model.removeRowsAt(words.at(0).toInt(), words.at(1).toInt());
            } else if (op == "up") {
                w.model.upsertRow({words.at(0), words.at(0), 0});
            } else if (op == "trim") {
                w.model.trimTo(words.at(1).toInt(), words.at(0) == "front" ? ItemModel::Edge::Front : ItemModel::Edge::Back);
            } else {
                // Ends the test on a misspelt step, which would otherwise pass as a step that
                // changes nothing.
                FAIL() << "unknown step";
            }
            for (const Item &item : w.model.rows()) seen.insert(item.id);
            QSet<QString> listed;
            for (qsizetype i = 0; i < w.model.rows().size(); ++i) {
                listed.insert(w.model.rows().at(i).id);
                EXPECT_EQ(w.model.rowOf(w.model.rows().at(i).id), i) << w.model.rows().at(i).id.toStdString();
            }
            // A key may leave and come back, as e does in "moves, then single changes", so only
            // keys not listed at this moment must be unknown.
            for (const QString &key : std::as_const(seen)) {
                if (!listed.contains(key)) {
                    EXPECT_EQ(w.model.rowOf(key), -1) << key.toStdString();
                }
            }
        }
        EXPECT_EQ(text(w.model.rows()), c.expected);
        EXPECT_EQ(text(w.view.rows()), c.expected);
        EXPECT_EQ(w.view.resets, 0);
    }
}

// The seam a long history pages through: fetchMore asks once until the page arrives (the model
// tester, like a view, asks again whenever it can), pages join at either edge, and a bounded window
// drops rows from the far edge without a reset.
TEST(KeyedListModel, PagesInAndKeepsABoundedWindow) {
    Watched w;
    EXPECT_FALSE(w.model.canFetchMore({}));  // nobody pages this model
    int asks = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    bool more = true;
    // The first function tells whether more pages exist and the second asks for one. The second
    // also notes the highest number of requests open at once, which must stay at 1 to the end.
    w.model.setPager({[&more] { return more; }, [&] { mostInFlight = std::max(mostInFlight, ++inFlight); ++asks; }});
    auto deliver = [&](const QString &page, ItemModel::Edge edge) {
        // Cleared before the page goes in, because the new rows can make the tester ask for the
        // next page during addPage. Clearing it afterwards would wipe out that new request.
        inFlight = 0;
        w.model.addPage(items(page), edge);
    };

    ASSERT_TRUE(w.model.canFetchMore({}));
    w.model.fetchMore({});
    // The first request is still open, so this one must not reach the pager.
    w.model.fetchMore({});
    EXPECT_EQ(asks, 1);
    EXPECT_FALSE(w.model.canFetchMore({}));

    deliver("m1 m2 m3", ItemModel::Edge::Back);
    w.model.fetchMore({});
    deliver("m3 m4 m5", ItemModel::Edge::Back);  // m3 overlaps the last page
    EXPECT_EQ(text(w.model.rows()), "m1 m2 m3 m4 m5");

    // Three of five rows stay and the front loses the rest, m1 and m2. They return below as a
    // front page in their own order, and the trim at the back then drops m5.
    w.model.trimTo(3, ItemModel::Edge::Front);
    EXPECT_EQ(text(w.model.rows()), "m3 m4 m5");
    deliver("m1 m2", ItemModel::Edge::Front);  // scrolling back
    w.model.trimTo(4, ItemModel::Edge::Back);
    EXPECT_EQ(text(w.model.rows()), "m1 m2 m3 m4");
    EXPECT_EQ(text(w.view.rows()), "m1 m2 m3 m4");
    EXPECT_EQ(w.view.resets, 0);
    EXPECT_EQ(w.model.rowOf("m4"), 3);
    EXPECT_EQ(mostInFlight, 1);

    w.model.fetchMore({});
    EXPECT_TRUE(w.model.isFetching());
    w.model.pageFailed();  // a failed page lets the view ask again
    EXPECT_TRUE(w.model.canFetchMore({}));
    // The pager reads this variable by reference, so the model learns of the end of the history at
    // its next question, without a new setPager call.
    more = false;
    EXPECT_FALSE(w.model.canFetchMore({}));
}
