#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vintorra {

// One press of a bot's button or one choice in a bot's select, as the service's HTTPS side takes it.
struct ButtonClickRequest {
    QString spaceId;
    QString conversationId;
    QString messageId;
    QString actionId;
    QString data;
    QString signedToken;
    std::optional<QString> selectedValue;  // a select's chosen value; a button sends none

    // "selected_value" is written only when a value is given.
    QJsonObject toJson() const;
};

// A form the service asks the client to open after a press.
struct ModalOpenPayload {
    QString token;
    QJsonObject schema;

    // None unless the value is an object with a non-empty text "token" and an object "schema".
    static std::optional<ModalOpenPayload> tryParse(const QJsonValue &value);
    bool operator==(const ModalOpenPayload &) const = default;
};

// The service's answer to a press or a form submission. Reading never fails: a field of the wrong
// kind reads as absent.
struct ButtonClickResponse {
    bool ok = false;
    std::optional<QString> ephemeralText;
    std::optional<ModalOpenPayload> openModal;
    std::optional<QString> error;
    // A form's values the bot refused, by field id ("errors": texts of at least one character).
    QHash<QString, QString> fieldErrors;

    bool hasEphemeralText() const { return ephemeralText && !ephemeralText->isEmpty(); }
    static ButtonClickResponse fromJson(const QJsonObject &json);
};

// One submission of a form the service opened; the values go as given.
struct ModalSubmitRequest {
    QString token;
    QJsonObject values;

    QJsonObject toJson() const { return {{QStringLiteral("token"), token}, {QStringLiteral("values"), values}}; }
};

} // namespace vintorra
