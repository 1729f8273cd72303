// A bot's form as the reader fills it in: which schemas can be shown, what the fields start with,
// what holds a submission back and exactly which values go out.
#include "presentation/widgets/botcontent/interactive_modal_form.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::interactivemodal;

namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object
// rather than an error. A typo in a schema literal therefore looks like an unusable schema, not
// like a broken test.
QJsonObject modalJson(const char *text) { return QJsonDocument::fromJson(text).object(); }

InteractiveModalForm formOf(const char *schema) {
    // The form is built in the return statement itself, so the caller gets it without a copy or a
    // move. The two fixed strings are shared by the tests; only the schema differs between them.
    return InteractiveModalForm(nullptr, QStringLiteral("m1"), ModalOpenPayload{QStringLiteral("form-1"), modalJson(schema)});
}

// Rows are searched from the top and the first match wins, so ids must be unique for the answer to
// be clear; the test with a shared id uses row numbers instead. An unknown id gives -1, which is
// no valid row.
int rowOfField(const InteractiveModalForm &form, const QString &id) {
    for (int row = 0; row < form.rowCount(); ++row)
        if (form.data(form.index(row), InteractiveModalForm::FieldIdRole).toString() == id) return row;
    return -1;
}

} // namespace

TEST(InteractiveModalSchema, WhichSchemasAndFieldsCanBeShown) {
    struct Case {
        const char *what;
        const char *schema;
        QStringList fieldIds;  // empty: the schema is unusable
    };
    // Where one bad field must be dropped, a good one stands beside it, so the case can tell a
    // dropped field from a refused schema. With the "date" field alone, nothing is left to show
    // and the whole schema is refused.
    const Case cases[] = {
        {"a blank title", R"({"title": "  ", "fields": [{"id": "a", "label": "A", "type": "text"}]})", {}},
        {"a title that is not text", R"({"title": 5, "fields": [{"id": "a", "label": "A", "type": "text"}]})", {}},
        {"no usable field", R"({"title": "T", "fields": [{"id": "a", "label": "A", "type": "date"}]})", {}},
        {"fields not a list", R"({"title": "T", "fields": {"id": "a"}})", {}},
        {"an unknown kind is dropped, the rest remain",
         R"({"title": "T", "fields": [{"id": "a", "label": "A", "type": "date"}, {"id": "b", "label": "B", "type": "checkbox"}]})",
         {"b"}},
        {"a kind that is not text is dropped",
         R"({"title": "T", "fields": [{"id": "a", "label": "A", "type": 1}, {"id": "b", "label": "B", "type": "text"}]})",
         {"b"}},
        {"no id or an empty label drops the field",
         R"({"title": "T", "fields": [{"label": "A", "type": "text"}, {"id": "b", "label": "", "type": "text"},
                                      {"id": "c", "label": "C", "type": "text"}]})",
         {"c"}},
        {"a select without a usable option is dropped",
         R"({"title": "T", "fields": [{"id": "s", "label": "S", "type": "select", "options": [{"value": "", "label": "x"}]},
                                      {"id": "t", "label": "T", "type": "text"}]})",
         {"t"}},
        {"fields keep their order",
         R"({"title": "T", "fields": [{"id": "z", "label": "Z", "type": "checkbox"},
                                      {"id": "s", "label": "S", "type": "select", "options": [{"value": "v", "label": "V"}]},
                                      {"id": "a", "label": "A", "type": "text"}]})",
         {"z", "s", "a"}},
    };
    for (const Case &c : cases) {
        const std::optional<ModalSchema> schema = ModalSchema::tryParse(modalJson(c.schema));
        QStringList ids;
        if (schema)
            for (const ModalField &field : schema->fields) ids << field.id;
        // Checked apart from the ids, because a refused schema and one parsed with no fields would
        // both leave the list empty.
        EXPECT_EQ(schema.has_value(), !c.fieldIds.isEmpty()) << c.what;
        // List equality compares positions too, so "z", "s", "a" would fail if the parser sorted
        // the fields or grouped them by kind.
        EXPECT_EQ(ids, c.fieldIds) << c.what;
    }
}

TEST(InteractiveModalSchema, LabelsAndRequiredness) {
    // Both labels are present but unfit, one an empty string and one a number, and both fall back
    // to the built-in text.
    const auto plain = ModalSchema::tryParse(modalJson(R"({"title": "T", "submit_label": "", "cancel_label": 3,
        "fields": [{"id": "a", "label": "A", "type": "text", "required": "true"},
                   {"id": "b", "label": "B", "type": "text", "required": true}]})"));
    // Stops the test here on a refused schema, since the lines below dereference the optional.
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->submitLabel, "Отправить");
    EXPECT_EQ(plain->cancelLabel, "Отмена");
    EXPECT_FALSE(plain->fields.at(0).required) << "only the boolean true makes a field required";
    EXPECT_TRUE(plain->fields.at(1).required);

    const auto named = ModalSchema::tryParse(modalJson(R"({"title": "T", "submit_label": "Сохранить", "cancel_label": "Назад",
        "fields": [{"id": "a", "label": "A", "type": "checkbox"}]})"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->submitLabel, "Сохранить");
    EXPECT_EQ(named->cancelLabel, "Назад");
}

TEST(InteractiveModalForm, AnUnreadableSchemaGivesAFormWithNothingToSend) {
    InteractiveModalForm form = formOf(R"({"title": "", "fields": []})");
    EXPECT_FALSE(form.usable());
    EXPECT_EQ(form.rowCount(), 0);
    // With no rows there is no required field to fail, so validation alone could not hold this
    // submission back; the form has to refuse it for being unusable.
    form.sendForm();
    EXPECT_FALSE(form.submitting());
}

// What a form starts with and sends untouched: defaults by kind, a select default that names no
// option left out, texts unchanged (spaces too), every checkbox present.
TEST(InteractiveModalForm, DefaultsAndTheValuesThatGoOut) {
    // Several defaults have the wrong JSON type on purpose: "odd" gives a number for a text and
    // starts empty, "notify" gives the string "true" for a checkbox and starts unticked. Neither
    // is converted.
    InteractiveModalForm form = formOf(R"({"title": "Заявка", "fields": [
        {"id": "name", "label": "Имя", "type": "text", "default": "  Анна "},
        {"id": "note", "label": "Заметка", "type": "text"},
        {"id": "odd", "label": "Число", "type": "text", "default": 42},
        {"id": "agree", "label": "Согласен", "type": "checkbox", "default": true},
        {"id": "notify", "label": "Уведомить", "type": "checkbox", "default": "true"},
        {"id": "team", "label": "Команда", "type": "select", "default": "ops",
         "options": [{"value": "dev", "label": "Разработка"}, {"value": "ops", "label": "Эксплуатация"}]},
        {"id": "room", "label": "Комната", "type": "select", "default": "gone",
         "options": [{"value": "a", "label": "A"}]},
        {"id": "floor", "label": "Этаж", "type": "select", "options": [{"value": "1", "label": "Первый"}]}]})");
    ASSERT_TRUE(form.usable());
    // The index counts the field's own options from 0: "ops" is the second option of "team", hence
    // 1. "gone" matches no option of "room", hence -1.
    EXPECT_EQ(form.data(form.index(rowOfField(form, "team")), InteractiveModalForm::ChosenIndexRole), 1);
    EXPECT_EQ(form.data(form.index(rowOfField(form, "room")), InteractiveModalForm::ChosenIndexRole), -1);
    // A select with nothing chosen has no key at all ("room", "floor"), while an empty text is
    // still sent as "". Whole objects are compared, so a surplus key fails the test as well, but
    // the order of keys does not matter.
    EXPECT_EQ(form.collectValues(), modalJson(R"({"name": "  Анна ", "note": "", "odd": "", "agree": true,
                                                  "notify": false, "team": "ops"})"));

    form.choose(rowOfField(form, "room"), 0);
    form.setChecked(rowOfField(form, "notify"), true);
    // Spaces alone are a legal value for a text that is not required, and they go out untrimmed.
    form.setText(rowOfField(form, "note"), "   ");
    EXPECT_EQ(form.collectValues(), modalJson(R"({"name": "  Анна ", "note": "   ", "odd": "", "agree": true,
                                                  "notify": true, "team": "ops", "room": "a"})"));
    // "floor" has a single option, so 0 is its only valid index; 5 must neither be stored nor
    // clamped to the last option.
    form.choose(rowOfField(form, "floor"), 5);
    EXPECT_FALSE(form.collectValues().contains("floor")) << "an index outside the options chooses nothing";
}

TEST(InteractiveModalForm, RequiredFieldsHoldTheSubmissionBack) {
    // "name" starts with three spaces, which count as unfilled for a required text although they
    // would be sent as they are. "team" starts unchosen because "nobody" is not among its options.
    InteractiveModalForm form = formOf(R"({"title": "Заявка", "fields": [
        {"id": "name", "label": "Имя", "type": "text", "required": true, "default": "   "},
        {"id": "agree", "label": "Согласен", "type": "checkbox", "required": true},
        {"id": "team", "label": "Команда", "type": "select", "required": true, "default": "nobody",
         "options": [{"value": "dev", "label": "Разработка"}]},
        {"id": "extra", "label": "Ещё", "type": "text"}]})");
    form.sendForm();
    EXPECT_FALSE(form.submitting()) << "nothing goes out while a required field fails";
    // Messages are keyed by field id and worded by kind. The exact comparison also shows that the
    // optional "extra" gets no entry.
    const QHash<QString, QString> expected{{"name", "Заполните поле"}, {"team", "Выберите значение"}};
    EXPECT_EQ(form.validationErrors(), expected) << "a required checkbox may stay unticked";
    // Rows follow the schema's order, so 0 is "name" and 2 is "team".
    EXPECT_EQ(form.data(form.index(0), InteractiveModalForm::ErrorRole), "Заполните поле");
    EXPECT_EQ(form.data(form.index(2), InteractiveModalForm::ErrorRole), "Выберите значение");

    form.setText(0, "Анна");
    EXPECT_EQ(form.data(form.index(0), InteractiveModalForm::ErrorRole), "") << "an edit clears its field's message";
    // "name" lost its message with the edit above, so once "team" has a choice the map is empty,
    // without another attempt to send.
    form.choose(2, 0);
    EXPECT_TRUE(form.validationErrors().isEmpty());
}

// Two fields of one id are one value, as they are one key of the submission.
TEST(InteractiveModalForm, FieldsSharingAnIdShareTheirValue) {
    // Only the second field is required, yet the text is typed into the first. Values are held by
    // id, so row 1 shows what was entered in row 0.
    InteractiveModalForm form = formOf(R"({"title": "T", "fields": [
        {"id": "x", "label": "Первое", "type": "text"}, {"id": "x", "label": "Второе", "type": "text", "required": true}]})");
    form.setText(0, "одно");
    EXPECT_EQ(form.data(form.index(1), InteractiveModalForm::TextRole), "одно");
    EXPECT_TRUE(form.validationErrors().isEmpty());
    EXPECT_EQ(form.collectValues(), modalJson(R"({"x": "одно"})"));
}
