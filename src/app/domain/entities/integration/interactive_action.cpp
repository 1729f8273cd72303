/*
 * Writes a button press or a select choice as JSON and reads the service's answer to it.
 * ButtonClickResponse::fromJson checks the kind of each value before using it and passes
 * "open_modal" to ModalOpenPayload::tryParse, so a malformed form is dropped while the rest of the
 * answer is kept. Both readers share one helper that treats a missing, non-text or empty value as
 * absent.
 */
#include "domain/entities/integration/interactive_action.h"

namespace vintorra {

namespace {

std::optional<QString> nonEmptyActionText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

} // namespace

QJsonObject ButtonClickRequest::toJson() const {
    QJsonObject out{{QStringLiteral("space_id"), spaceId},
                    {QStringLiteral("conversation_id"), conversationId},
                    {QStringLiteral("message_id"), messageId},
                    {QStringLiteral("action_id"), actionId},
                    {QStringLiteral("data"), data},
                    {QStringLiteral("signed_token"), signedToken}};
    if (selectedValue) out.insert(QStringLiteral("selected_value"), *selectedValue);
    return out;
}

std::optional<ModalOpenPayload> ModalOpenPayload::tryParse(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> token = nonEmptyActionText(object, QStringLiteral("token"));
    const QJsonValue schema = object.value(QStringLiteral("schema"));
    if (!token || !schema.isObject()) return std::nullopt;
    return ModalOpenPayload{*token, schema.toObject()};
}

ButtonClickResponse ButtonClickResponse::fromJson(const QJsonObject &json) {
    ButtonClickResponse out;
    const QJsonValue ok = json.value(QStringLiteral("ok"));
    // Only a JSON true counts: the text "true" or the number 1 leaves ok false.
    out.ok = ok.isBool() && ok.toBool();
    out.ephemeralText = nonEmptyActionText(json, QStringLiteral("ephemeral_text"));
    out.openModal = ModalOpenPayload::tryParse(json.value(QStringLiteral("open_modal")));
    out.error = nonEmptyActionText(json, QStringLiteral("error"));
    // toObject gives an empty object for any other kind, so the loop then adds nothing. From
    // {"name": "Too long", "age": 5, "city": ""} only "name" is kept.
    const QJsonObject errors = json.value(QStringLiteral("errors")).toObject();
    for (auto it = errors.constBegin(); it != errors.constEnd(); ++it)
        if (it.value().isString() && !it.value().toString().isEmpty()) out.fieldErrors.insert(it.key(), it.value().toString());
    return out;
}

} // namespace vintorra
