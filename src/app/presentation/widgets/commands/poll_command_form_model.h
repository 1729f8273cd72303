#pragma once

#include "presentation/widgets/commands/slash_command_form_model.h"

#include <QAbstractListModel>
#include <QStringList>

namespace vintorra {

// The option fields of the poll form, one row each: its text and its label ("Вариант 1", …). Rows
// come and go one at a time, so the other fields keep their place and their focus.
class PollOptionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by PollCommandFormModel")

public:
    enum Role { OptionTextRole = Qt::UserRole + 1, LabelRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_texts.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList &texts() const { return m_texts; }
    void setText(int row, const QString &text);
    void append();
    void remove(int row);

private:
    QStringList m_texts{QString(), QString()};
};

// The "/poll" form: a question and 2 to 10 options. Its command is "/poll" followed by the quoted
// question and the quoted options that are not blank, in their order.
// The base is named with its namespace so that the QML type information knows it as the prototype.
class PollCommandFormModel : public vintorra::SlashCommandFormModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY changed)
    Q_PROPERTY(vintorra::PollOptionListModel *options READ options CONSTANT)
    Q_PROPERTY(int optionCount READ optionCount NOTIFY changed)
    Q_PROPERTY(bool canAddOption READ canAddOption NOTIFY changed)
    Q_PROPERTY(bool canRemoveOption READ canRemoveOption NOTIFY changed)

public:
    static constexpr int kMinOptions = 2;
    static constexpr int kMaxOptions = 10;

    explicit PollCommandFormModel(QObject *parent = nullptr);

    const QString &question() const { return m_question; }
    void setQuestion(const QString &question);
    PollOptionListModel *options() { return &m_options; }
    int optionCount() const { return m_options.rowCount(); }
    bool canAddOption() const { return optionCount() < kMaxOptions; }
    bool canRemoveOption() const { return optionCount() > kMinOptions; }

    Q_INVOKABLE void setOption(int index, const QString &text);
    // Appends an empty option while there are fewer than 10.
    Q_INVOKABLE void addOption();
    // Removes an option while there are more than 2.
    Q_INVOKABLE void removeOption(int index);

protected:
    std::optional<SlashCommandFormResult> build(QString &error) const override;

private:
    QString m_question;
    PollOptionListModel m_options;
};

} // namespace vintorra
