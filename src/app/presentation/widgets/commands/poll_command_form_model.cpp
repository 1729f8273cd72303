/*
 * Holds the poll form's question and option rows and turns them into the command text. The form
 * checks limits and clears errors, while the list model changes the rows and tells the view
 * exactly which ones moved. Blank options are allowed while editing and are weeded out only in
 * build().
 */
#include "presentation/widgets/commands/poll_command_form_model.h"

namespace vintorra {

QVariant PollOptionListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    switch (role) {
    case OptionTextRole: return m_texts.at(index.row());
    // The label comes from the row and is not stored: row 0 reads "Вариант 1".
    case LabelRole: return QStringLiteral("Вариант %1").arg(index.row() + 1);
    default: return {};
    }
}

QHash<int, QByteArray> PollOptionListModel::roleNames() const {
    return {{OptionTextRole, "optionText"}, {LabelRole, "label"}};
}

void PollOptionListModel::setText(int row, const QString &text) {
    if (row < 0 || row >= m_texts.size() || m_texts.at(row) == text) return;
    m_texts[row] = text;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {OptionTextRole});
}

void PollOptionListModel::append() {
    const int row = int(m_texts.size());
    beginInsertRows({}, row, row);
    m_texts.append(QString());
    endInsertRows();
}

void PollOptionListModel::remove(int row) {
    if (row < 0 || row >= m_texts.size()) return;
    beginRemoveRows({}, row, row);
    m_texts.removeAt(row);
    endRemoveRows();
    // The rows after it are numbered one less now.
    if (row < m_texts.size()) Q_EMIT dataChanged(index(row), index(int(m_texts.size()) - 1), {LabelRole});
}

PollCommandFormModel::PollCommandFormModel(QObject *parent) : SlashCommandFormModel(parent), m_options(this) {}

void PollCommandFormModel::setQuestion(const QString &question) {
    if (m_question == question) return;
    m_question = question;
    clearError();
    Q_EMIT changed();
}

void PollCommandFormModel::setOption(int index, const QString &text) {
    // The range is checked first, because at() must not be given an index outside the list.
    if (index < 0 || index >= optionCount() || m_options.texts().at(index) == text) return;
    m_options.setText(index, text);
    clearError();
    Q_EMIT changed();
}

void PollCommandFormModel::addOption() {
    if (!canAddOption()) return;
    m_options.append();
    Q_EMIT changed();
}

void PollCommandFormModel::removeOption(int index) {
    // At the minimum of two rows nothing is removed, whatever the index.
    if (!canRemoveOption() || index < 0 || index >= optionCount()) return;
    m_options.remove(index);
    Q_EMIT changed();
}

// Reports the first problem only, with the question ahead of the options.
std::optional<SlashCommandFormResult> PollCommandFormModel::build(QString &error) const {
    const QString question = m_question.trimmed();
    QStringList filled;
    for (const QString &option : m_options.texts())
        if (!option.trimmed().isEmpty()) filled.append(option.trimmed());
    if (question.isEmpty()) {
        error = QStringLiteral("Введите вопрос");
        return std::nullopt;
    }
    // Counts filled options, not rows: five rows with one filled in are refused.
    if (filled.size() < kMinOptions) {
        error = QStringLiteral("Добавьте минимум 2 варианта");
        return std::nullopt;
    }
    // Question " Обед? " with options "Суп", "" and "Салат" gives "/poll" and three quoted
    // arguments: the trimmed question and the two filled options.
    QStringList parts{QStringLiteral("/poll"), quoteCommandArg(question)};
    for (const QString &option : filled) parts.append(quoteCommandArg(option));
    return SlashCommandFormResult{parts.join(QLatin1Char(' ')), std::nullopt};
}

} // namespace vintorra
