/*
 * Parses a message's bot metadata text into blocks of buttons and selects, working downwards from
 * text to object, blocks, elements, and then options or a confirm dialog. Each level returns none
 * when a part it requires is missing, and the level above skips that item and keeps its siblings.
 * A select without options, a block without elements and metadata without blocks are refused in
 * turn, so failures at the bottom can travel up until there is no result at all. Two text helpers
 * decide which fields may consist of white space alone.
 */
#include "domain/entities/integration/interactive_metadata.h"

#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra {

namespace {

// A text of at least one character (spaces count).
std::optional<QString> interactiveText(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

// A text with something besides white space.
std::optional<QString> interactiveNonBlank(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty()) return std::nullopt;
    return value.toString();
}

// A missing, empty or non-text label takes the fallback; one made of spaces is kept, since
// interactiveText counts spaces.
QString labelOr(const QJsonObject &object, QLatin1StringView key, const QString &fallback) {
    return interactiveText(object, key).value_or(fallback);
}

} // namespace

bool botmetadata::isVersionOne(const QJsonValue &version) {
    if (version.isString()) return version.toString() == QLatin1StringView("1");
    // A double holds 1 exactly, so the direct comparison is reliable: 1 and 1.0 match, 1.5 does
    // not. The text form is stricter, and "1.0" as text is refused.
    return version.isDouble() && version.toDouble() == 1.0;
}

std::optional<ConfirmDialog> ConfirmDialog::tryParse(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> title = interactiveNonBlank(object, QLatin1StringView("title"));
    const std::optional<QString> text = interactiveNonBlank(object, QLatin1StringView("text"));
    if (!title || !text) return std::nullopt;
    return ConfirmDialog{*title, *text, labelOr(object, QLatin1StringView("confirm_label"), QStringLiteral("OK")),
                         labelOr(object, QLatin1StringView("cancel_label"), QStringLiteral("Отмена"))};
}

std::optional<SelectOption> SelectOption::tryParse(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    // Unlike a dialog's title, both texts may be made of spaces; only an empty or missing one
    // makes the option unusable.
    const std::optional<QString> optionValue = interactiveText(object, QLatin1StringView("value"));
    const std::optional<QString> label = interactiveText(object, QLatin1StringView("label"));
    if (!optionValue || !label) return std::nullopt;
    return SelectOption{*optionValue, *label};
}

bool InteractiveElement::isVisibleTo(const std::optional<QString> &userId) const {
    if (visibilityUserIds.isEmpty()) return true;
    return userId && visibilityUserIds.contains(*userId);
}

// Reads the fields common to both kinds first, then lets "type" choose the branch. A type other
// than "button" or "select" passes the common checks and is refused at the end.
std::optional<InteractiveElement> InteractiveElement::tryParse(const QJsonObject &object) {
    const QJsonValue type = object.value(QLatin1StringView("type"));
    if (!type.isString()) return std::nullopt;
    const std::optional<QString> actionId = interactiveText(object, QLatin1StringView("action_id"));
    const std::optional<QString> token = interactiveText(object, QLatin1StringView("signed_token"));
    // ButtonClickRequest carries both values, so an element that lacks either is refused whatever
    // its type.
    if (!actionId || !token) return std::nullopt;

    InteractiveElement element;
    element.actionId = *actionId;
    element.signedToken = *token;
    const QJsonValue data = object.value(QLatin1StringView("data"));
    element.data = data.isString() ? data.toString() : QString();
    // A visibility that is not a list is read as none: the element stays visible to everyone
    // rather than the message losing it.
    const QJsonValue visibility = object.value(QLatin1StringView("visibility_user_ids"));
    if (visibility.isArray())
        for (const QJsonValue &id : visibility.toArray())
            if (id.isString()) element.visibilityUserIds.append(id.toString());

    if (type.toString() == QLatin1StringView("button")) {
        element.type = Type::button;
        const std::optional<QString> text = interactiveNonBlank(object, QLatin1StringView("text"));
        if (!text) return std::nullopt;
        element.text = *text;
        const QJsonValue style = object.value(QLatin1StringView("style"));
        // Any other style, a missing one included, keeps the struct's defaultStyle and does not
        // cost the message its button.
        if (style == QJsonValue(QStringLiteral("primary"))) element.style = ButtonStyle::primary;
        else if (style == QJsonValue(QStringLiteral("danger"))) element.style = ButtonStyle::danger;
        // A confirm that cannot be read leaves the button without a dialog; the button itself
        // stays.
        element.confirm = ConfirmDialog::tryParse(object.value(QLatin1StringView("confirm")));
        return element;
    }
    if (type.toString() == QLatin1StringView("select")) {
        element.type = Type::select;
        const QJsonValue options = object.value(QLatin1StringView("options"));
        if (!options.isArray()) return std::nullopt;
        // Unreadable options drop out one by one: of three options with one lacking a label, two
        // remain in their given order.
        for (const QJsonValue &item : options.toArray())
            if (std::optional<SelectOption> option = SelectOption::tryParse(item)) element.options.append(*option);
        if (element.options.isEmpty()) return std::nullopt;
        element.placeholder = interactiveText(object, QLatin1StringView("placeholder"));
        return element;
    }
    return std::nullopt;
}

std::optional<InteractiveBlock> InteractiveBlock::tryParse(const QJsonObject &object) {
    // Comparing whole JSON values checks kind and text at once, so a missing or non-text type is
    // refused too.
    if (object.value(QLatin1StringView("type")) != QJsonValue(QStringLiteral("actions"))) return std::nullopt;
    const QJsonValue elements = object.value(QLatin1StringView("elements"));
    if (!elements.isArray()) return std::nullopt;
    InteractiveBlock block{QStringLiteral("actions"), {}};
    for (const QJsonValue &item : elements.toArray())
        if (item.isObject())
            if (std::optional<InteractiveElement> element = InteractiveElement::tryParse(item.toObject()))
                block.elements.append(*element);
    // This keeps the rule that a block is never empty: if both of its two elements are unreadable,
    // the block goes with them.
    if (block.elements.isEmpty()) return std::nullopt;
    return block;
}

std::optional<InteractiveMetadata> InteractiveMetadata::tryParseObject(const QJsonObject &object) {
    // The version is tested before the blocks are touched, so content of another version is never
    // read by these rules.
    if (!botmetadata::isVersionOne(object.value(QLatin1StringView("version")))) return std::nullopt;
    const QJsonValue blocks = object.value(QLatin1StringView("blocks"));
    if (!blocks.isArray() || blocks.toArray().isEmpty()) return std::nullopt;
    InteractiveMetadata metadata;
    for (const QJsonValue &item : blocks.toArray())
        if (item.isObject())
            if (std::optional<InteractiveBlock> block = InteractiveBlock::tryParse(item.toObject()))
                metadata.blocks.append(*block);
    // The earlier check covers only an array that came empty; this one covers an array whose items
    // were all dropped.
    if (metadata.blocks.isEmpty()) return std::nullopt;
    return metadata;
}

std::optional<InteractiveMetadata> InteractiveMetadata::tryParse(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    const std::optional<QJsonObject> object = json::parseObject(text->toUtf8());
    return object ? tryParseObject(*object) : std::nullopt;
}

} // namespace vintorra
