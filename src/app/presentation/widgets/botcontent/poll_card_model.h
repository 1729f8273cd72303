#pragma once

#include "domain/entities/integration/poll.h"
#include "domain/entities/message.h"
#include "presentation/providers/integration_polls_provider.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class BotContentKinds;

namespace pollcard {

// "1 голос", "2 голоса", "5 голосов" (11 to 14 take the last form).
QString votesLabel(qint64 count);
// The option's part of all votes, 0 while nobody voted; clamped to 0..1.
double shareOf(qint64 count, qint64 total);
// The share as a whole percentage, halves rounded up: "33%", "67%", "0%".
QString percentText(qint64 count, qint64 total);

// The poll a message row shows under its text: none for a deleted message, and for metadata that
// holds no valid poll. The part's content is the poll as its JSON map.
std::optional<QVariant> partOf(const Message &message);
// Adds the poll's kind to the timeline's bot content kinds.
bool addKind(BotContentKinds &kinds);

} // namespace pollcard

// What the poll card under a message shows: the poll as the polls holder knows it (the message's
// own poll until the holder has it), one row per option. The card registers its poll with the
// holder when it gets one, so a vote, its answer and other readers' votes show at once.
class PollCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The message's poll, as the bot content place hands it.
    Q_PROPERTY(QVariantMap poll READ pollInput WRITE setPollInput NOTIFY pollInputChanged)
    Q_PROPERTY(QString question READ question NOTIFY shownChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY shownChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY shownChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY shownChanged)
    // Rows take presses only while the poll is open and no vote of the reader is on its way.
    Q_PROPERTY(bool votable READ votable NOTIFY shownChanged)

public:
    enum Role { OptionIdRole = Qt::UserRole + 1, TextRole, PercentRole, ShareRole, VotesRole, SelectedRole };

    // Without a holder the card shows the message's poll and takes no votes; the registry's holder
    // by default.
    explicit PollCardModel(QObject *parent = nullptr);
    PollCardModel(IntegrationPollsProvider *holder, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantMap pollInput() const { return m_input; }
    void setPollInput(const QVariantMap &poll);
    QString question() const { return m_shown ? m_shown->question : QString(); }
    QString totalText() const;
    bool closed() const { return m_shown && m_shown->isClosed; }
    bool pending() const;
    bool votable() const { return m_shown && !closed() && !pending() && m_holder; }

    // A press on an option: a vote, or the vote withdrawn when it is the reader's.
    Q_INVOKABLE void vote(const QString &optionId);

Q_SIGNALS:
    void pollInputChanged();
    void shownChanged();

private:
    void refresh();

    QPointer<IntegrationPollsProvider> m_holder;
    QVariantMap m_input;
    std::optional<Poll> m_message;  // read from the input
    std::optional<Poll> m_shown;
};

} // namespace vintorra
