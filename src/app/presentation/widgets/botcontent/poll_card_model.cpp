/*
 * Turns a message's poll into list rows for the card and sends the reader's votes to the polls
 * holder. Setting the input parses the poll, registers it with the holder and calls refresh, which
 * picks the holder's copy over the message's and tells the view what moved. The holder's change
 * signal leads back into the same refresh, so a vote is never written into the model here: it
 * reaches the rows only through the holder. Free functions beside the model word the counts and
 * percentages and offer the poll as a content kind of a message.
 */
#include "presentation/widgets/botcontent/poll_card_model.h"

#include "core/di/service_locator.h"
#include "presentation/providers/integration_polls_provider.h"
#include "presentation/widgets/messages/bot_content_kinds.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vintorra {

namespace pollcard {

// The last two digits decide before the last one does: 21 gives "21 голос" but 11 gives "11
// голосов", and 22 gives "22 голоса" but 12 gives "12 голосов". The remainder is taken before abs,
// so a negative count picks its form by the same digits.
QString votesLabel(qint64 count) {
    const qint64 lastDigit = std::abs(count % 10);
    const qint64 lastTwo = std::abs(count % 100);
    if (lastDigit == 1 && lastTwo != 11) return QStringLiteral("%1 голос").arg(count);
    if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14)) return QStringLiteral("%1 голоса").arg(count);
    return QStringLiteral("%1 голосов").arg(count);
}

double shareOf(qint64 count, qint64 total) {
    if (total <= 0) return 0.0;
    return std::clamp(static_cast<double>(count) / static_cast<double>(total), 0.0, 1.0);
}

// The total is checked first, so nothing is divided by zero. 1 of 8 is 12.5 and shows as "13%", 1
// of 3 shows as "33%"; each option is rounded alone, so three equal options add up to 99.
QString percentText(qint64 count, qint64 total) {
    const double share = total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
    return QStringLiteral("%1%").arg(static_cast<qint64>(std::round(share * 100.0)));
}

// The map made here is read back by setPollInput through Poll::fromJson, so the two JSON
// directions of Poll have to stay in step.
std::optional<QVariant> partOf(const Message &message) {
    if (message.isDeleted) return std::nullopt;
    const std::optional<Poll> poll = Poll::fromMetadata(message.botMetadataJson, message.id, message.conversationId);
    if (!poll) return std::nullopt;
    return QVariant(poll->toJson().toVariantMap());
}

bool addKind(BotContentKinds &kinds) {
    // Relative to the timeline's views in widgets/messages/.
    return kinds.add({QStringLiteral("poll"), QUrl(QStringLiteral("../botcontent/PollCardView.qml")), &partOf});
}

} // namespace pollcard

namespace {

// Asks whether the holder is registered before getting it; a null result leads to a card that
// shows its poll but takes no votes.
IntegrationPollsProvider *pollsOfRegistry() {
    auto &locator = ServiceLocator::instance();
    return locator.isRegistered<IntegrationPollsProvider>() ? &locator.get<IntegrationPollsProvider>() : nullptr;
}

} // namespace

PollCardModel::PollCardModel(QObject *parent) : PollCardModel(pollsOfRegistry(), parent) {}

PollCardModel::PollCardModel(IntegrationPollsProvider *holder, QObject *parent) : QAbstractListModel(parent), m_holder(holder) {
    if (!m_holder) return;
    // The signal names a poll by id, and the match is made against the message's poll, so cards of
    // other polls skip the refresh.
    connect(m_holder, &IntegrationPollsProvider::pollChanged, this, [this](const QString &pollId) {
        if (m_message && m_message->id == pollId) refresh();
    });
}

void PollCardModel::setPollInput(const QVariantMap &poll) {
    // An equal map stops here, so a binding that hands over the same poll again neither registers
    // it nor redraws the rows.
    if (poll == m_input) return;
    m_input = poll;
    const Poll read = Poll::fromJson(QJsonObject::fromVariantMap(poll));
    // An invalid poll clears m_message, and the refresh below then empties the card.
    m_message = read.isValid() ? std::optional<Poll>(read) : std::nullopt;
    Q_EMIT pollInputChanged();
    // The holder keeps the newest state from here on; a message rebuilt with new metadata refreshes it.
    if (m_message && m_holder) m_holder->registerPoll(*m_message);
    // Runs after the registration, so the lookup in refresh can already find the poll in the
    // holder.
    refresh();
}

bool PollCardModel::pending() const { return m_shown && m_holder && m_holder->isPending(m_shown->id); }

QString PollCardModel::totalText() const {
    return QStringLiteral("Всего голосов: %1").arg(m_shown ? m_shown->totalVotes : 0);
}

void PollCardModel::vote(const QString &optionId) {
    // votable() also proves that m_shown and m_holder are set, which the next line relies on.
    if (!votable()) return;
    m_holder->vote(m_shown->id, optionId);
}

void PollCardModel::refresh() {
    std::optional<Poll> next = m_message;
    if (m_message && m_holder)
        if (std::optional<Poll> known = m_holder->poll(m_message->id)) next = std::move(known);
    // The rows count as the same only when the ids match one by one in the same order; an added,
    // removed or moved option takes the reset branch.
    const bool sameRows = next && m_shown && next->options.size() == m_shown->options.size() &&
                          std::equal(next->options.cbegin(), next->options.cend(), m_shown->options.cbegin(),
                                     [](const PollOption &a, const PollOption &b) { return a.id == b.id; });
    if (sameRows) {
        // The same options: only the changed rows are told, so a bar animates in place.
        const Poll before = *std::exchange(m_shown, next);
        for (qsizetype i = 0; i < next->options.size(); ++i) {
            const PollOption &was = before.options.at(i);
            const PollOption &is = next->options.at(i);
            // True for a row that gained or lost the reader's vote. When the vote moves from A to
            // B, both rows are told even if their counts stayed equal.
            const bool selectionMoved = (before.myVote == was.id) != (next->myVote == is.id);
            // A new total changes the percentage of every option, so then each row is told,
            // including those whose own count did not move.
            if (was != is || selectionMoved || before.totalVotes != next->totalVotes)
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        beginResetModel();
        m_shown = std::move(next);
        endResetModel();
    }
    // Sent even when no row changed, because pending and votable are read from the holder on
    // demand and have no other notification.
    Q_EMIT shownChanged();
}

int PollCardModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !m_shown ? 0 : int(m_shown->options.size());
}

QVariant PollCardModel::data(const QModelIndex &index, int role) const {
    if (!m_shown || !index.isValid() || index.row() >= m_shown->options.size()) return {};
    const PollOption &option = m_shown->options.at(index.row());
    switch (role) {
    case OptionIdRole: return option.id;
    case TextRole: return option.text;
    case PercentRole: return pollcard::percentText(option.voteCount, m_shown->totalVotes);
    case ShareRole: return pollcard::shareOf(option.voteCount, m_shown->totalVotes);
    case VotesRole: return pollcard::votesLabel(option.voteCount);
    case SelectedRole: return m_shown->myVote == option.id;
    default: return {};
    }
}

QHash<int, QByteArray> PollCardModel::roleNames() const {
    return {{OptionIdRole, "optionId"}, {TextRole, "optionText"}, {PercentRole, "percent"},
            {ShareRole, "share"},       {VotesRole, "votes"},     {SelectedRole, "selected"}};
}

} // namespace vintorra
