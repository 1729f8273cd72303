#pragma once

#include "domain/entities/integration/interactive_action.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class InteractiveProvider;

namespace interactivemodal {

enum class FieldKind { text, checkbox, select };

struct ModalSelectOption {
    QString value;
    QString label;
    // None unless an object whose "value" and "label" are texts of at least one character.
    static std::optional<ModalSelectOption> tryParse(const QJsonValue &value);
};

struct ModalField {
    QString id;
    FieldKind kind = FieldKind::text;
    QString label;
    bool required = false;  // only the boolean true
    std::optional<QString> placeholder;
    QJsonValue defaultValue;  // undefined when absent
    QList<ModalSelectOption> options;  // selects only, never empty for them

    // None for a field the form cannot show: no id or label, an unknown kind, a select without a
    // usable option.
    static std::optional<ModalField> tryParse(const QJsonValue &value);
};

struct ModalSchema {
    QString title;
    QString submitLabel;
    QString cancelLabel;
    QList<ModalField> fields;  // never empty

    // None for a blank title or when no field survives.
    static std::optional<ModalSchema> tryParse(const QJsonObject &schema);
};

inline constexpr const char *requiredTextError = "Заполните поле";
inline constexpr const char *requiredChoiceError = "Выберите значение";

} // namespace interactivemodal

// The form a bot asked the reader to fill in: one row per field of its schema, with the value the
// reader entered and the message that holds it back. The values are kept by field id, so two fields
// of one id share one value, as they share one key in the submission. A submission sends the
// values through the interactive holder; the bot may refuse some of them, and those messages show
// under their fields while the form stays open with everything entered.
class InteractiveModalForm : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the blocks under a bot message")
    // False when the schema cannot be read: the dialog then says the form is out of date.
    Q_PROPERTY(bool usable READ usable CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitLabel READ submitLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    // Why the last submission was not accepted, when the reason belongs to no field.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum Role {
        FieldIdRole = Qt::UserRole + 1,
        KindRole,
        LabelRole,
        RequiredRole,
        PlaceholderRole,
        TextRole,
        CheckedRole,
        OptionLabelsRole,
        ChosenIndexRole,
        ErrorRole,
    };

    InteractiveModalForm(InteractiveProvider *holder, QString messageId, ModalOpenPayload payload, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool usable() const { return m_schema.has_value(); }
    QString title() const { return m_schema ? m_schema->title : QString(); }
    QString submitLabel() const { return m_schema ? m_schema->submitLabel : QString(); }
    QString cancelLabel() const { return m_schema ? m_schema->cancelLabel : QString(); }
    bool submitting() const { return m_submitting; }
    QString error() const { return m_error; }
    QString messageId() const { return m_messageId; }

    Q_INVOKABLE void setText(int row, const QString &text);
    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void choose(int row, int optionIndex);
    // Checks the required fields; sends only when they pass and no submission is in flight.
    Q_INVOKABLE void sendForm();

    // The messages of the required fields that fail, by field id; empty when the form may go.
    QHash<QString, QString> validationErrors() const;
    // Texts unchanged, then the checkboxes, then the selects that hold a value.
    QJsonObject collectValues() const;

Q_SIGNALS:
    void submittingChanged();
    void errorChanged();
    // The bot took the values: the dialog closes.
    void accepted();

private:
    const interactivemodal::ModalField *fieldAt(int row) const;
    void setFieldErrors(const QHash<QString, QString> &errors);
    void clearFieldError(const QString &fieldId);
    void setError(const QString &error);
    void setSubmitting(bool submitting);
    void fieldIdChanged(const QString &fieldId, const QList<int> &roles);

    QPointer<InteractiveProvider> m_holder;
    QString m_messageId;
    ModalOpenPayload m_payload;
    std::optional<interactivemodal::ModalSchema> m_schema;
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_checks;
    QHash<QString, QString> m_choices;  // a select without a value has no entry
    QHash<QString, QString> m_fieldErrors;
    QString m_error;
    bool m_submitting = false;
};

} // namespace vintorra
