/*
 * Shows who reacted to a message in two row lists, one of tabs and one of the selected tab's
 * people, both rebuilt from a single list of summaries. Opening fills them at once from the
 * summaries passed in, then a coroutine swaps in the fuller list when it arrives. Each opening
 * takes a new generation number, and an answer carrying an older number is dropped. Changes to the
 * summaries or the selected tab are followed by a refresh, which resets both row lists and then
 * signals the change.
 */
#include "presentation/widgets/messages/reaction_details_model.h"

#include "core/utils/task.h"
#include "presentation/utils/emoji_text.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/widgets/messages/messages_panel_model.h"
#include "presentation/widgets/messages/reaction_view_rules.h"
#include "presentation/widgets/profile/open_member_profile.h"

#include <QPointer>

namespace vintorra {

ReactionDetailsModel::ReactionDetailsModel(QObject *parent) : QObject(parent) {}

// The generation rises even when no loader is given, so an answer still on its way for the
// previous message can't overwrite this one. The loading flag is set before the first refresh, so
// views see the spinner state together with the initial rows.
void ReactionDetailsModel::start(const QString &messageId, QList<ReactionSummary> reactions, Loader load) {
    const quint64 generation = ++m_generation;
    m_reactions = std::move(reactions);
    m_selected = 0;
    m_loading = static_cast<bool>(load);
    refresh();
    if (load) spawn(loadFull(messageId, std::move(load), generation), "ReactionDetails: load");
}

void ReactionDetailsModel::startFor(MessagesPanelModel *panel, const QString &messageId) {
    MessagesProvider *messages = panel ? panel->messages() : nullptr;
    if (!messages) {
        start(messageId, {}, {});
        return;
    }
    const Message *message = messages->getMessageById(messageId);
    // The loader may run on after the provider is destroyed; the guarded pointer then turns the
    // request into an empty answer, which leaves the shown summaries as they are.
    QPointer<MessagesProvider> provider(messages);
    start(messageId, message ? message->reactions : QList<ReactionSummary>(),
          [provider](QString id) -> QCoro::Task<QList<ReactionSummary>> {
              if (!provider) co_return QList<ReactionSummary>();
              co_return co_await provider->loadFullReactions(std::move(id));
          });
}

// Parameters are taken by value because they must outlive the caller: the loader stays in the
// coroutine's frame, and its captures with it, until the answer is in.
QCoro::Task<> ReactionDetailsModel::loadFull(QString messageId, Loader load, quint64 generation) {
    QPointer<ReactionDetailsModel> self(this);
    QList<ReactionSummary> full = co_await load(messageId);
    if (!self || generation != m_generation) co_return;  // closed, or opened for another message
    if (!full.isEmpty()) m_reactions = std::move(full);
    // The chosen tab is kept across the swap if it still exists: with tab 3 selected and only two
    // reactions in the answer, the selection falls back to tab 0.
    if (m_selected >= m_reactions.size()) m_selected = 0;
    m_loading = false;
    refresh();
}

void ReactionDetailsModel::selectTab(int index) {
    if (index < 0 || index >= m_reactions.size() || index == m_selected) return;
    m_selected = index;
    refresh();
}

void ReactionDetailsModel::openProfile(const QString &userId, double windowWidth) {
    const ReactionSummary *summary = selected();
    if (!summary) return;
    for (const ReactionUser &user : summary->users) {
        if (user.userId != userId) continue;
        openMemberProfile(this, windowWidth, user.userId, user.username, user.displayName(),
                          user.avatarUrl.value_or(QString()));
        return;
    }
}

// The pointer goes into the summaries list, so it must not be kept across a suspension or a change
// of that list. Null when there are no reactions.
const ReactionSummary *ReactionDetailsModel::selected() const {
    return m_selected >= 0 && m_selected < m_reactions.size() ? &m_reactions.at(m_selected) : nullptr;
}

bool ReactionDetailsModel::waitingForUsers() const {
    const ReactionSummary *summary = selected();
    return m_loading && summary && summary->users.isEmpty();
}

// Takes over where the spinner ends: a reaction with a count of 5 and no users gives empty text
// while loading, and its count once loading is over.
QString ReactionDetailsModel::countText() const {
    const ReactionSummary *summary = selected();
    if (m_loading || !summary || !summary->users.isEmpty()) return {};
    return reactionviews::countOnlyText(summary->count);
}

void ReactionDetailsModel::refresh() {
    QList<VariantRow> tabs;
    for (qsizetype i = 0; i < m_reactions.size(); ++i) {
        const ReactionSummary &r = m_reactions.at(i);
        // Keyed by position too: the service could name a key twice, and a row's key must be unique.
        tabs.append({QString::number(i) + QLatin1Char(':') + r.reactionKey,
                     {{"key", r.reactionKey}, {"value", emojitext::forEmojiFont(r.reactionValue)}, {"count", r.count}, {"selected", i == m_selected}}});
    }
    m_tabs.setRows(std::move(tabs));
    QList<VariantRow> users;
    if (const ReactionSummary *summary = selected()) {
        for (const ReactionUser &u : summary->users)
            users.append({u.userId,
                          {{"userId", u.userId}, {"username", u.username}, {"displayName", u.displayName()},
                           {"avatarUrl", u.avatarUrl.value_or(QString())}}});
    }
    m_users.setRows(std::move(users));
    Q_EMIT changed();
}

} // namespace vintorra
