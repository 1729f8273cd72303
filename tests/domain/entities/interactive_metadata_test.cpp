/*
 * Pins down how raw JSON text turns into interactive blocks and elements, and which reader an
 * element is shown to. The first test sends whole texts through tryParse and looks only at whether
 * a result exists and how many elements survive. The second puts four elements in one block and
 * checks field by field what is kept, dropped or replaced by a default. The last builds elements
 * directly, without parsing, and asks isVisibleTo for readers with and without an id.
 */
#include "domain/entities/integration/interactive_metadata.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

// Metadata of one "actions" block holding the given elements (raw JSON text); `version` raw too.
QString interactiveWith(const char *elements, const char *version = "1") {
    // The two-argument arg fills both markers in one pass, so a percent marker inside the element
    // text would stay as it is. Taking the version as raw JSON lets a row give the number 1, 1.0
    // or the quoted text "1".
    return QStringLiteral(R"({"version": %1, "severity": "info", "blocks": [{"type": "actions", "elements": [%2]}]})")
        .arg(QString::fromUtf8(version), QString::fromUtf8(elements));
}

// Usable on its own, so a row that is refused with this button is refused for its version or its
// block, not for the element.
const char *const kPlainButton = R"({"type": "button", "action_id": "a1", "signed_token": "t1", "text": "Да"})";

} // namespace

// Which texts are interactive content at all: anything else is none, never an error.
TEST(InteractiveMetadataParsing, OnlyTextsLeavingAUsableElementAreInteractive) {
    struct Case {
        const char *name;
        std::optional<QString> text;
        int elements;  // -1: none
    };
    const Case cases[] = {
        {"version 1", interactiveWith(kPlainButton), 1},
        {"version 1.0", interactiveWith(kPlainButton, "1.0"), 1},
        {"version as the text 1", interactiveWith(kPlainButton, R"("1")"), 1},
        {"version 2", interactiveWith(kPlainButton, "2"), -1},
        {"version missing", QStringLiteral(R"({"blocks": [{"type": "actions", "elements": [%1]}]})").arg(kPlainButton), -1},
        {"no blocks", QStringLiteral(R"({"version": 1, "blocks": []})"), -1},
        {"only a block of another type",
         QStringLiteral(R"({"version": 1, "blocks": [{"type": "section", "elements": [%1]}]})").arg(kPlainButton), -1},
        {"a bad block beside a good one",
         QStringLiteral(R"({"version": 1, "blocks": [7, {"type": "header"}, {"type": "actions", "elements": [%1]}]})").arg(kPlainButton), 1},
        {"every element without a signed token",
         interactiveWith(R"({"type": "button", "action_id": "a1", "text": "Да"}, {"type": "button", "action_id": "a2", "signed_token": "", "text": "Нет"})"), -1},
        {"an unknown element beside a button", interactiveWith(R"({"type": "link", "action_id": "a0", "signed_token": "t"}, 5,
                          {"type": "button", "action_id": "a1", "signed_token": "t1", "text": "Да"})"), 1},
        {"an element type that is no text", interactiveWith(R"({"type": 1, "action_id": "a1", "signed_token": "t1", "text": "Да"})"), -1},
        {"a button of blanks only", interactiveWith(R"({"type": "button", "action_id": "a1", "signed_token": "t1", "text": "   "})"), -1},
        {"a select without a valid option",
         interactiveWith(R"({"type": "select", "action_id": "s1", "signed_token": "t1", "options": [{"value": "x"}, {"value": "", "label": "Пусто"}]})"), -1},
        {"a select without options", interactiveWith(R"({"type": "select", "action_id": "s1", "signed_token": "t1"})"), -1},
        {"not JSON", QStringLiteral("{version: 1"), -1},
        {"a JSON list", QStringLiteral("[{\"version\": 1}]"), -1},
        {"empty", QString(), -1},
        {"absent", std::nullopt, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InteractiveMetadata> metadata = InteractiveMetadata::tryParse(c.text);
        // ASSERT ends the whole test at the first wrong row. A row with -1 expects no result, as
        // version 2 does although its button is good.
        ASSERT_EQ(metadata.has_value(), c.elements >= 0);
        if (metadata) {
            // The sum runs over the blocks that were kept: the row with a 7, a header and one
            // actions block must give 1.
            qsizetype count = 0;
            for (const InteractiveBlock &block : metadata->blocks) count += block.elements.size();
            EXPECT_EQ(count, c.elements);
        }
    }
}

TEST(InteractiveMetadataParsing, ReadsEachElementAsTheBotWroteIt) {
    const auto metadata = InteractiveMetadata::tryParse(interactiveWith(R"(
        {"type": "button", "action_id": "ok", "signed_token": "s1", "text": "  Подтвердить  ", "style": "primary",
         "data": 5, "visibility_user_ids": [7, "u1"],
         "confirm": {"title": "Точно?", "text": "Действие необратимо"}},
        {"type": "button", "action_id": "rm", "signed_token": "s2", "text": "Удалить", "style": "danger", "data": "row-3",
         "confirm": {"title": " ", "text": "пусто"}},
        {"type": "button", "action_id": "ok", "signed_token": "s3", "text": "Ещё", "style": "loud",
         "confirm": {"title": "Т", "text": "Т", "confirm_label": "", "cancel_label": "Назад"}},
        {"type": "select", "action_id": "pick", "signed_token": "s4", "placeholder": "",
         "options": [{"value": "", "label": "x"}, {"value": "b", "label": "Бета"}, "c"]})"));
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->blocks.size(), 1);
    const QList<InteractiveElement> &e = metadata->blocks.first().elements;
    ASSERT_EQ(e.size(), 4) << "two elements with one action id are both kept";

    EXPECT_EQ(e[0].text, "  Подтвердить  ") << "a label is not trimmed";
    EXPECT_EQ(e[0].style, ButtonStyle::primary);
    // The number 5 is not turned into text but reads as empty, while the text "row-3" of the next
    // button is kept.
    EXPECT_EQ(e[0].data, "");
    // The number 7 is dropped from the list and "u1" stays, so one bad entry does not cost the
    // element.
    EXPECT_EQ(e[0].visibilityUserIds, QStringList{"u1"});
    ASSERT_TRUE(e[0].confirm);
    // The wire gives only title and text here; both button labels come from the defaults.
    EXPECT_EQ(*e[0].confirm, (ConfirmDialog{"Точно?", "Действие необратимо", "OK", "Отмена"}));

    EXPECT_EQ(e[1].style, ButtonStyle::danger);
    EXPECT_EQ(e[1].data, "row-3");
    EXPECT_FALSE(e[1].confirm) << "a blank title gives no confirmation, the button stays";
    EXPECT_TRUE(e[1].visibilityUserIds.isEmpty());

    // An unknown style such as "loud" falls back to the default instead of dropping the button.
    EXPECT_EQ(e[2].style, ButtonStyle::defaultStyle);
    ASSERT_TRUE(e[2].confirm);
    // An empty label counts as missing and gets the default, independently of the other label,
    // which is kept as written.
    EXPECT_EQ(e[2].confirm->confirmLabel, "OK");
    EXPECT_EQ(e[2].confirm->cancelLabel, "Назад");

    EXPECT_FALSE(e[3].isButton());
    // Of three options one survives: the first has an empty value and the last is a bare text, not
    // an object.
    EXPECT_EQ(e[3].options, (QList<SelectOption>{{"b", "Бета"}}));
    EXPECT_FALSE(e[3].placeholder) << "an empty placeholder is none";
}

TEST(InteractiveMetadataParsing, AVisibilityListShowsTheElementOnlyToTheUsersItNames) {
    InteractiveElement everyone;
    InteractiveElement someone;
    // The other element keeps its empty list, which means no restriction, so even a reader without
    // an id sees it.
    someone.visibilityUserIds = {"u1"};
    struct Case {
        const InteractiveElement *element;
        std::optional<QString> reader;
        bool visible;
    };
    const Case cases[] = {
        {&everyone, QString("u1"), true}, {&everyone, std::nullopt, true}, {&someone, QString("u1"), true},
        {&someone, QString("u2"), false}, {&someone, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader.value_or("<no id>").toStdString());
        EXPECT_EQ(c.element->isVisibleTo(c.reader), c.visible);
    }
}
