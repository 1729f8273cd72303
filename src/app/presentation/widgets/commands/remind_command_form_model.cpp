/*
 * Collects who, what and when for a reminder and builds the "/remind" command from them. Typing a
 * member's name starts a delayed search in the messages provider, whose suggestions come back
 * through its signal and are filtered here into rows to pick from. That suggestion list belongs to
 * the provider and not to the form, so the form clears it after a pick, on a query too short to
 * search and on its way out. Fields are kept as typed and are checked only in build().
 */
#include "presentation/widgets/commands/remind_command_form_model.h"

#include "core/utils/task.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/widgets/composer/composer_mentions.h"

#include <QRegularExpression>

namespace vintorra {

namespace {

struct Unit {
    QLatin1Char letter;
    const char16_t *label;
};
// m_unitIndex points into this table and unitLabels() lists it in the same order, so the order
// ties each label to its letter.
constexpr Unit kUnits[] = {{QLatin1Char('m'), u"минут"}, {QLatin1Char('h'), u"часов"}, {QLatin1Char('d'), u"дней"}};

bool isMemberCandidate(const MentionTarget &t) {
    return t.type == QLatin1StringView("user") || t.type == QLatin1StringView("bot");
}

} // namespace

RemindCommandFormModel::RemindCommandFormModel(QObject *parent) : SlashCommandFormModel(parent) {}

// The pending search goes with the form (its timer is owned here); an answer still on its way is
// dropped by the list, so it does not turn up under the composer later.
RemindCommandFormModel::~RemindCommandFormModel() {
    // A form that never ran a search leaves the provider's suggestions alone.
    if (m_searched && m_messages) m_messages->clearMentionSuggestions();
}

QObject *RemindCommandFormModel::messagesObject() const { return m_messages.data(); }

// An object of another type casts to null, which detaches the form just as passing null does.
void RemindCommandFormModel::setMessagesObject(QObject *messages) { setMessages(qobject_cast<MessagesProvider *>(messages)); }

void RemindCommandFormModel::setMessages(MessagesProvider *messages) {
    if (messages == m_messages) return;
    // The old provider's signal and the timer made from its clock both go before the new one is
    // taken, so no search due for the old provider fires on the new one.
    disconnect(m_suggestionsConnection);
    m_searchTimer.reset();
    m_messages = messages;
    if (m_messages) {
        m_searchTimer = m_messages->clock().createTimer();
        m_searchTimer->setSingleShot(true);
        m_searchTimer->setInterval(kMemberSearchDelay);
        connect(m_searchTimer.get(), &ClockTimer::timeout, this, &RemindCommandFormModel::searchNow);
        m_suggestionsConnection =
            connect(m_messages, &MessagesProvider::mentionSuggestionsChanged, this, &RemindCommandFormModel::changed);
    }
    Q_EMIT changed();
}

void RemindCommandFormModel::setSpaceId(const QString &spaceId) {
    if (m_spaceId == spaceId) return;
    m_spaceId = spaceId;
    Q_EMIT changed();
}

// A member picked before stays picked across switches of the target.
void RemindCommandFormModel::setTarget(Target target) {
    if (m_target == target) return;
    m_target = target;
    clearError();
    Q_EMIT changed();
}

void RemindCommandFormModel::setMemberQuery(const QString &query) {
    if (m_memberQuery == query) return;
    m_memberQuery = query;
    // Edited text no longer stands for the member picked earlier, so a new pick is needed before
    // build() accepts it.
    m_selected.reset();
    clearError();
    // Each edit restarts the wait, so a search runs only once typing has paused.
    if (m_searchTimer) m_searchTimer->stop();
    QString q = query.trimmed();
    if (q.startsWith(QLatin1Char('@'))) q.remove(0, 1);
    // The length is taken after trimming and dropping one leading "@": " @an " searches for "an",
    // while "@a" is too short and clears the suggestions.
    if (q.size() >= 2 && !m_spaceId.isEmpty() && m_searchTimer) {
        m_pendingQuery = q;
        m_searchTimer->start();
    } else if (m_messages) {
        m_messages->clearMentionSuggestions();
    }
    Q_EMIT changed();
}

void RemindCommandFormModel::searchNow() {
    // The space or the provider may have gone during the delay.
    if (!m_messages || m_spaceId.isEmpty()) return;
    m_searched = true;
    spawn(m_messages->searchMentions(m_pendingQuery, m_spaceId), "reminder member search");
}

bool RemindCommandFormModel::memberSearching() const { return m_messages && m_messages->isSearchingMentions(); }

QList<MentionTarget> RemindCommandFormModel::candidates() const {
    QList<MentionTarget> found;
    if (!m_messages) return found;
    for (const MentionTarget &t : m_messages->mentionSuggestions()) {
        if (!isMemberCandidate(t)) continue;
        found.append(t);
        // The limit counts only users and bots, so skipped targets of other types take no places.
        if (found.size() == kMaxMemberResults) break;
    }
    return found;
}

QVariantList RemindCommandFormModel::memberResults() const {
    QVariantList rows;
    // While a search runs, the suggestions may still be those of the previous query, so no rows
    // are offered.
    if (memberSearching()) return rows;
    for (const MentionTarget &t : candidates())
        rows.append(QVariantMap{{"id", t.id},
                                {"displayName", composermentions::primaryLabel(t)},
                                {"mentionName", t.mentionDisplayName()}});
    return rows;
}

void RemindCommandFormModel::selectMember(int index) {
    // Built by the same rule as memberResults(), so the index of a row on screen finds the same
    // member here.
    const QList<MentionTarget> found = memberSearching() ? QList<MentionTarget>() : candidates();
    if (index < 0 || index >= found.size()) return;
    // A search still due would list the members again under the picked one.
    if (m_searchTimer) m_searchTimer->stop();
    m_selected = found.at(index);
    // Written directly, because setMemberQuery() would drop the pick just made.
    m_memberQuery = m_selected->mentionDisplayName();
    clearError();
    if (m_messages) m_messages->clearMentionSuggestions();
    Q_EMIT changed();
}

void RemindCommandFormModel::setText(const QString &text) {
    if (m_text == text) return;
    m_text = text;
    clearError();
    Q_EMIT changed();
}

void RemindCommandFormModel::setTimeMode(TimeMode mode) {
    if (m_timeMode == mode) return;
    m_timeMode = mode;
    clearError();
    Q_EMIT changed();
}

void RemindCommandFormModel::setAmount(const QString &amount) {
    if (m_amount == amount) return;
    m_amount = amount;
    clearError();
    Q_EMIT changed();
}

void RemindCommandFormModel::setUnitIndex(int index) {
    if (index < 0 || index >= int(std::size(kUnits))) return;
    // Choosing a unit clears the error even when it is the same one.
    const bool hadError = !error().isEmpty();
    clearError();
    if (m_unitIndex == index && !hadError) return;
    m_unitIndex = index;
    Q_EMIT changed();
}

// The index needs no check here, since setUnitIndex() refuses one outside the table.
QString RemindCommandFormModel::unit() const { return QString(kUnits[m_unitIndex].letter); }

QStringList RemindCommandFormModel::unitLabels() const {
    QStringList labels;
    for (const Unit &u : kUnits) labels.append(QString::fromUtf16(u.label));
    return labels;
}

void RemindCommandFormModel::setTime(const QString &time) {
    if (m_time == time) return;
    m_time = time;
    clearError();
    Q_EMIT changed();
}

// Checks the text, then the member, then the time, and reports the first that fails.
std::optional<SlashCommandFormResult> RemindCommandFormModel::build(QString &error) const {
    const QString text = m_text.trimmed();
    if (text.isEmpty()) {
        error = QStringLiteral("Введите текст напоминания");
        return std::nullopt;
    }
    QString who = QStringLiteral("me");
    // Stays unset for a reminder to oneself; only a picked member adds a mention.
    std::optional<QList<MentionDetail>> mentions;
    if (m_target == User) {
        if (!m_selected) {
            error = QStringLiteral("Выберите участника из списка");
            return std::nullopt;
        }
        who = m_selected->mentionDisplayName();
        // The service reminds people; a bot is mentioned as one.
        const QString type = m_selected->type == QLatin1StringView("bot") ? QStringLiteral("user") : m_selected->type;
        mentions = QList<MentionDetail>{MentionDetail{type, m_selected->id, who}};
    }
    QString when;
    if (m_timeMode == Relative) {
        bool ok = false;
        // The parsed number goes into the command, not the typed text: " 007 " with minutes
        // becomes "in 7m". Text such as "1.5", an empty field or a number too large for the type
        // fails the parse.
        const qlonglong amount = m_amount.trimmed().toLongLong(&ok, 10);
        if (!ok || amount < 1) {
            error = QStringLiteral("Введите положительное число");
            return std::nullopt;
        }
        when = QStringLiteral("in %1%2").arg(amount).arg(unit());
    } else {
        // ASCII digits only: \d would also take other scripts' digits, which the service cannot read.
        static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
        const QString time = m_time.trimmed();
        // Two digits are needed for the hour: "09:30" gives "at 09:30", while "9:30" and "24:00"
        // are refused.
        if (!clock.match(time).hasMatch()) {
            error = QStringLiteral("Введите время в формате 14:00");
            return std::nullopt;
        }
        when = QStringLiteral("at ") + time;
    }
    // The parts go in the order who, text, when, and only the text is quoted; for oneself in 15
    // minutes that is "/remind me", the quoted text and "in 15m".
    return SlashCommandFormResult{QStringLiteral("/remind ") + who + QLatin1Char(' ') + quoteCommandArg(text) +
                                      QLatin1Char(' ') + when,
                                  mentions};
}

} // namespace vintorra
