#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

enum class ButtonStyle { primary, danger, defaultStyle };

// What a bot asks the reader to confirm before a press is sent; the labels are already defaulted.
struct ConfirmDialog {
    QString title;
    QString text;
    QString confirmLabel;
    QString cancelLabel;

    // None unless the value is an object with a non-blank "title" and "text".
    static std::optional<ConfirmDialog> tryParse(const QJsonValue &value);
    bool operator==(const ConfirmDialog &) const = default;
};

struct SelectOption {
    QString value;
    QString label;

    static std::optional<SelectOption> tryParse(const QJsonValue &value);
    bool operator==(const SelectOption &) const = default;
};

// One button or select of a bot message. The fields of the other kind stay empty.
struct InteractiveElement {
    enum class Type { button, select };

    Type type = Type::button;
    QString actionId;
    QString data;
    QString signedToken;  // handed back to the service unchanged with every press
    QStringList visibilityUserIds;  // empty: everyone

    // button
    QString text;  // untrimmed, as the bot wrote it
    ButtonStyle style = ButtonStyle::defaultStyle;
    std::optional<ConfirmDialog> confirm;

    // select
    std::optional<QString> placeholder;
    QList<SelectOption> options;

    bool isButton() const { return type == Type::button; }
    // A reader without an id sees only the elements meant for everyone.
    bool isVisibleTo(const std::optional<QString> &userId) const;

    static std::optional<InteractiveElement> tryParse(const QJsonObject &object);
    bool operator==(const InteractiveElement &) const = default;
};

struct InteractiveBlock {
    QString type;  // always "actions"
    QList<InteractiveElement> elements;  // never empty

    static std::optional<InteractiveBlock> tryParse(const QJsonObject &object);
    bool operator==(const InteractiveBlock &) const = default;
};

// The buttons and selects a bot put into a message's bot metadata text. Reading is forgiving item by
// item: what cannot be read is dropped, and a text that leaves nothing usable is no interactive
// content (none), never an error, since the same text may hold a poll or rich content instead.
struct InteractiveMetadata {
    QList<InteractiveBlock> blocks;  // never empty

    static std::optional<InteractiveMetadata> tryParse(const std::optional<QString> &text);
    static std::optional<InteractiveMetadata> tryParseObject(const QJsonObject &object);
    bool operator==(const InteractiveMetadata &) const = default;
};

namespace botmetadata {
// "version" is the number 1 (1.0 too) or the text "1".
bool isVersionOne(const QJsonValue &version);
} // namespace botmetadata

} // namespace vintorra
