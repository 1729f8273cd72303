/*
 * Parses a modal's JSON schema into typed fields, holds what the reader enters and submits it
 * through the provider. The constructor parses once and fills one map per field kind, keyed by
 * field id; the setters change these maps and data reads them back by row. sendForm validates,
 * then submits a snapshot of the values, and the outcome becomes either the accepted signal or
 * errors on the fields and the form. While a submission runs, the setters and further sends do
 * nothing. A schema that does not parse leaves a form without rows that cannot be sent.
 */
#include "presentation/widgets/botcontent/interactive_modal_form.h"

#include "core/utils/task.h"
#include "presentation/providers/interactive_provider.h"

#include <QJsonArray>

namespace vintorra {

namespace interactivemodal {

namespace {

// A text of at least one character under the key, else none.
std::optional<QString> modalText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // A missing key reads as undefined and fails the string test. Blanks count as text here, so "
    // " is accepted, unlike in the title check of ModalSchema.
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

std::optional<FieldKind> modalFieldKind(const QJsonValue &value) {
    const QString name = value.toString();
    // toString gives an empty text for other JSON types, so reading the name before this test does
    // no harm.
    if (!value.isString()) return std::nullopt;
    if (name == QLatin1String("text")) return FieldKind::text;
    if (name == QLatin1String("checkbox")) return FieldKind::checkbox;
    if (name == QLatin1String("select")) return FieldKind::select;
    return std::nullopt;
}

} // namespace

std::optional<ModalSelectOption> ModalSelectOption::tryParse(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> optionValue = modalText(object, QStringLiteral("value"));
    std::optional<QString> label = modalText(object, QStringLiteral("label"));
    if (!optionValue || !label) return std::nullopt;
    return ModalSelectOption{std::move(*optionValue), std::move(*label)};
}

std::optional<ModalField> ModalField::tryParse(const QJsonValue &value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> id = modalText(object, QStringLiteral("id"));
    std::optional<QString> label = modalText(object, QStringLiteral("label"));
    const std::optional<FieldKind> kind = modalFieldKind(object.value(QStringLiteral("type")));
    // Without an id, a label or a known type the field is dropped, but the rest of the form
    // survives.
    if (!id || !label || !kind) return std::nullopt;
    ModalField field{std::move(*id), *kind, std::move(*label)};
    const QJsonValue required = object.value(QStringLiteral("required"));
    // Only a JSON true makes a field required; the text "true" or the number 1 does not.
    field.required = required.isBool() && required.toBool();
    if (const QJsonValue hint = object.value(QStringLiteral("placeholder")); hint.isString()) field.placeholder = hint.toString();
    // Kept as raw JSON, undefined when absent; the form's constructor checks it against the
    // field's kind.
    field.defaultValue = object.value(QStringLiteral("default"));
    if (field.kind == FieldKind::select) {
        // A value that is not an array reads as an empty one. Options that do not parse are
        // skipped: with one complete option and one lacking its label, the select keeps a single
        // option.
        for (const QJsonValue &item : object.value(QStringLiteral("options")).toArray())
            if (std::optional<ModalSelectOption> option = ModalSelectOption::tryParse(item)) field.options.append(*option);
        // A select with nothing to pick is dropped, even when it is not required.
        if (field.options.isEmpty()) return std::nullopt;
    }
    return field;
}

std::optional<ModalSchema> ModalSchema::tryParse(const QJsonObject &schema) {
    const QJsonValue title = schema.value(QStringLiteral("title"));
    // Trimming serves only this test; the title is stored with its blanks.
    if (!title.isString() || title.toString().trimmed().isEmpty()) return std::nullopt;
    ModalSchema out{title.toString(),
                    modalText(schema, QStringLiteral("submit_label")).value_or(QStringLiteral("Отправить")),
                    modalText(schema, QStringLiteral("cancel_label")).value_or(QStringLiteral("Отмена")),
                    {}};
    // Broken fields are left out and the others keep their order, so three fields with a bad
    // second one give rows 0 and 1. Only a form left with no field at all is refused.
    for (const QJsonValue &item : schema.value(QStringLiteral("fields")).toArray())
        if (std::optional<ModalField> field = ModalField::tryParse(item)) out.fields.append(std::move(*field));
    if (out.fields.isEmpty()) return std::nullopt;
    return out;
}

} // namespace interactivemodal

using interactivemodal::FieldKind;
using interactivemodal::ModalField;

// The schema is read from m_payload because the parameter has already been moved from. This needs
// m_payload to be declared before m_schema, as members are initialized in declaration order, not
// in the order of this list.
InteractiveModalForm::InteractiveModalForm(InteractiveProvider *holder, QString messageId, ModalOpenPayload payload,
                                           QObject *parent)
    : QAbstractListModel(parent), m_holder(holder), m_messageId(std::move(messageId)), m_payload(std::move(payload)),
      m_schema(interactivemodal::ModalSchema::tryParse(m_payload.schema)) {
    if (!m_schema) return;
    // State is kept by id, so two fields with the same id and kind share one value, and a later
    // text or checkbox default replaces the earlier one.
    for (const ModalField &field : m_schema->fields) {
        switch (field.kind) {
        case FieldKind::text:
            // A default of another kind than text is not the reader's to send: the field starts empty.
            m_texts.insert(field.id, field.defaultValue.isString() ? field.defaultValue.toString() : QString());
            break;
        case FieldKind::checkbox: m_checks.insert(field.id, field.defaultValue.isBool() && field.defaultValue.toBool()); break;
        case FieldKind::select: {
            // A default that names none of the options would go out as a value the reader never saw
            // nor chose: the select starts empty instead.
            const QString wanted = field.defaultValue.toString();
            const bool named = field.defaultValue.isString() &&
                               std::any_of(field.options.cbegin(), field.options.cend(),
                                           [&](const interactivemodal::ModalSelectOption &o) { return o.value == wanted; });
            if (named) m_choices.insert(field.id, wanted);
            break;
        }
        }
    }
}

int InteractiveModalForm::rowCount(const QModelIndex &parent) const {
    // The condition groups as (valid parent or no schema): either one gives 0, so the size is read
    // only when a schema exists.
    return parent.isValid() || !m_schema ? 0 : int(m_schema->fields.size());
}

// Null for a row outside the form or when there is no schema; data and the setters rely on this as
// their range check.
const ModalField *InteractiveModalForm::fieldAt(int row) const {
    if (!m_schema || row < 0 || row >= m_schema->fields.size()) return nullptr;
    return &m_schema->fields.at(row);
}

QVariant InteractiveModalForm::data(const QModelIndex &index, int role) const {
    const ModalField *field = index.isValid() ? fieldAt(index.row()) : nullptr;
    if (!field) return {};
    switch (role) {
    case FieldIdRole: return field->id;
    case KindRole:
        return field->kind == FieldKind::text       ? QStringLiteral("text")
               : field->kind == FieldKind::checkbox ? QStringLiteral("checkbox")
                                                    : QStringLiteral("select");
    case LabelRole: return field->label;
    case RequiredRole: return field->required;
    case PlaceholderRole: return field->placeholder.value_or(QString());
    // Each map holds only fields of its own kind, so asking a checkbox for its text, or a text for
    // its check, gives the empty default.
    case TextRole: return m_texts.value(field->id);
    case CheckedRole: return m_checks.value(field->id);
    case OptionLabelsRole: {
        QStringList labels;
        for (const auto &option : field->options) labels.append(option.label);
        return labels;
    }
    // Turns the stored value back into a position: options "a", "b", "c" with "b" chosen give 1.
    // Nothing chosen gives -1, and the first match wins when options repeat a value.
    case ChosenIndexRole: {
        const auto chosen = m_choices.constFind(field->id);
        if (chosen == m_choices.cend()) return -1;
        for (qsizetype i = 0; i < field->options.size(); ++i)
            if (field->options.at(i).value == *chosen) return int(i);
        return -1;
    }
    case ErrorRole: return m_fieldErrors.value(field->id);
    default: return {};
    }
}

QHash<int, QByteArray> InteractiveModalForm::roleNames() const {
    return {{FieldIdRole, "fieldId"},         {KindRole, "kind"},         {LabelRole, "label"},
            {RequiredRole, "required"},       {PlaceholderRole, "placeholder"}, {TextRole, "text"},
            {CheckedRole, "checked"},         {OptionLabelsRole, "optionLabels"}, {ChosenIndexRole, "chosenIndex"},
            {ErrorRole, "error"}};
}

// Goes through all the fields instead of stopping at the first match, since fields sharing an id
// also share the state that changed.
void InteractiveModalForm::fieldIdChanged(const QString &fieldId, const QList<int> &roles) {
    if (!m_schema) return;
    for (qsizetype i = 0; i < m_schema->fields.size(); ++i)
        if (m_schema->fields.at(i).id == fieldId) Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
}

void InteractiveModalForm::setText(int row, const QString &text) {
    const ModalField *field = fieldAt(row);
    // Equal text returns early, so a view that writes back what it was just told does not set off
    // another signal.
    if (!field || field->kind != FieldKind::text || m_submitting || m_texts.value(field->id) == text) return;
    // Stored before the signal, because a view may read the new value while handling it.
    m_texts.insert(field->id, text);
    fieldIdChanged(field->id, {TextRole});
    clearFieldError(field->id);
}

void InteractiveModalForm::setChecked(int row, bool checked) {
    const ModalField *field = fieldAt(row);
    if (!field || field->kind != FieldKind::checkbox || m_submitting || m_checks.value(field->id) == checked) return;
    m_checks.insert(field->id, checked);
    fieldIdChanged(field->id, {CheckedRole});
    clearFieldError(field->id);
}

void InteractiveModalForm::choose(int row, int optionIndex) {
    const ModalField *field = fieldAt(row);
    if (!field || field->kind != FieldKind::select || m_submitting) return;
    // An index of -1 is refused too, so a choice can be replaced but not taken back.
    if (optionIndex < 0 || optionIndex >= field->options.size()) return;
    m_choices.insert(field->id, field->options.at(optionIndex).value);
    fieldIdChanged(field->id, {ChosenIndexRole});
    clearFieldError(field->id);
}

// Only required text and select fields can fail; a checkbox has a value either way. Text made of
// blanks fails, though collectValues sends text untrimmed.
QHash<QString, QString> InteractiveModalForm::validationErrors() const {
    QHash<QString, QString> errors;
    if (!m_schema) return errors;
    for (const ModalField &field : m_schema->fields) {
        if (!field.required || errors.contains(field.id)) continue;
        if (field.kind == FieldKind::text && m_texts.value(field.id).trimmed().isEmpty())
            errors.insert(field.id, QString::fromUtf8(interactivemodal::requiredTextError));
        if (field.kind == FieldKind::select && m_choices.value(field.id).isEmpty())
            errors.insert(field.id, QString::fromUtf8(interactivemodal::requiredChoiceError));
    }
    return errors;
}

QJsonObject InteractiveModalForm::collectValues() const {
    QJsonObject values;
    if (!m_schema) return values;
    // Values are inserted kind by kind, so if a text and a select share an id, a chosen select
    // value replaces the text.
    for (FieldKind kind : {FieldKind::text, FieldKind::checkbox, FieldKind::select}) {
        for (const ModalField &field : m_schema->fields) {
            if (field.kind != kind) continue;
            if (kind == FieldKind::text) values.insert(field.id, m_texts.value(field.id));
            if (kind == FieldKind::checkbox) values.insert(field.id, m_checks.value(field.id));
            // A select without a choice leaves its key out, while an untouched text is sent as an
            // empty string.
            if (kind == FieldKind::select && m_choices.contains(field.id)) values.insert(field.id, m_choices.value(field.id));
        }
    }
    return values;
}

void InteractiveModalForm::sendForm() {
    if (!m_schema || m_submitting) return;
    const QHash<QString, QString> invalid = validationErrors();
    // Also run when nothing is invalid, which wipes the field errors of the previous try.
    setFieldErrors(invalid);
    if (!invalid.isEmpty()) return;
    setError(QString());
    // Returns before the submitting state is set, as no task would follow to end it.
    if (!m_holder) return;
    // Set before the task starts, so a second send is turned away and the fields stay as they were
    // when collected.
    setSubmitting(true);
    // Everything is passed as a parameter so that it lives in the coroutine, not in the temporary
    // lambda. The values are collected at the call, before any waiting.
    spawn([](QPointer<InteractiveModalForm> self, QPointer<InteractiveProvider> holder, QString messageId,
             ModalOpenPayload payload, QJsonObject values) -> QCoro::Task<> {
        if (!holder) co_return;
        const ModalSubmitOutcome outcome = co_await holder->submitModal(std::move(messageId), std::move(payload), std::move(values));
        // The form may have been deleted while the answer was on its way; then there is nobody
        // left to tell.
        if (!self) co_return;
        self->setSubmitting(false);
        if (outcome.accepted) {
            Q_EMIT self->accepted();
            // Leaves right after the signal, so the form is not touched again once listeners have
            // reacted to it.
            co_return;
        }
        // A refusal naming a field that is not on the form still has to reach the reader.
        QHash<QString, QString> known;
        QStringList unplaced;
        for (auto it = outcome.fieldErrors.cbegin(); it != outcome.fieldErrors.cend(); ++it) {
            // The schema exists here, because sendForm returns early without one. If errors come
            // for "name" and "zip" and only "name" is on the form, the "zip" text joins the
            // overall error.
            const bool onForm = std::any_of(self->m_schema->fields.cbegin(), self->m_schema->fields.cend(),
                                            [&](const ModalField &f) { return f.id == it.key(); });
            if (onForm) known.insert(it.key(), it.value());
            else unplaced.append(it.value());
        }
        self->setFieldErrors(known);
        QString overall = outcome.note;
        // A note "Refused" and an unplaced "Bad code" give two lines; with an empty note the first
        // unplaced text stands without a leading line break.
        for (const QString &text : unplaced) overall = overall.isEmpty() ? text : overall + QLatin1Char('\n') + text;
        self->setError(overall);
    }(this, m_holder, m_messageId, m_payload, collectValues()),
          "InteractiveModalForm.submit");
}

// Replaces the whole set and signals only the rows whose text differs. An error that vanished
// compares as empty against its old text, so its row is told as well.
void InteractiveModalForm::setFieldErrors(const QHash<QString, QString> &errors) {
    const QHash<QString, QString> before = std::exchange(m_fieldErrors, errors);
    if (!m_schema || before == m_fieldErrors) return;
    for (qsizetype i = 0; i < m_schema->fields.size(); ++i) {
        const QString &id = m_schema->fields.at(i).id;
        if (before.value(id) != m_fieldErrors.value(id)) Q_EMIT dataChanged(index(int(i)), index(int(i)), {ErrorRole});
    }
}

// Called after an accepted edit: only that field's error goes, and the others stay until the next
// send.
void InteractiveModalForm::clearFieldError(const QString &fieldId) {
    if (!m_fieldErrors.contains(fieldId)) return;
    m_fieldErrors.remove(fieldId);
    fieldIdChanged(fieldId, {ErrorRole});
}

void InteractiveModalForm::setError(const QString &error) {
    if (m_error == error) return;
    m_error = error;
    Q_EMIT errorChanged();
}

// Signals only a real change, so listeners hear once when a submission starts and once when its
// answer arrives.
void InteractiveModalForm::setSubmitting(bool submitting) {
    if (m_submitting == submitting) return;
    m_submitting = submitting;
    Q_EMIT submittingChanged();
}

} // namespace vintorra
