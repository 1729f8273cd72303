/*
 * Holds the stateless logic of a search window: reading and rebuilding queries, ranking chats by
 * name, and producing labels, preview HTML and keyboard moves. parseInline takes a query apart
 * into text and filters, and effectiveQuery puts such parts together again as operators. In the
 * chat helpers a "#" prefix marks a Conversation and "@" a DirectChat. Nothing is remembered
 * between calls apart from the compiled regular expressions, so results depend on the arguments
 * alone, plus the local time zone for dayMonth.
 */
#include "presentation/widgets/search/search_window_rules.h"

#include "presentation/widgets/messages/message_html_entities.h"

#include <QRegularExpression>

#include <algorithm>

namespace vintorra::searchwindow {

namespace {
// Built on first use and then shared by parseInline and highlightTerm, so both split the field
// into the same tokens.
const QRegularExpression &inlineBlanks() {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return blanks;
}
} // namespace

ParsedInlineQuery parseInline(const QString &query) {
    // The anchors make the whole token match: "from:@ann" becomes a filter, while "from:@ann-b"
    // stays in the text.
    static const QRegularExpression fromName(QStringLiteral("^from:@([a-zA-Z0-9_]+)$"), QRegularExpression::CaseInsensitiveOption);
    ParsedInlineQuery parsed;
    QStringList kept;
    for (const QString &token : query.trimmed().split(inlineBlanks(), Qt::SkipEmptyParts)) {
        const QString lower = token.toLower();
        if (lower == QLatin1StringView("has:attachment") || lower == QLatin1StringView("has:attachments")) {
            parsed.hasAttachment = true;
        } else if (const QRegularExpressionMatch m = fromName.match(token); m.hasMatch()) {
            // Taken from the token, not its lowercased copy, so the name keeps its case. With
            // several names the last one wins.
            parsed.fromUsername = m.captured(1);
        } else {
            kept.append(token);
        }
    }
    // Joining the kept tokens collapses blanks: "hi  has:attachment  there" gives "hi there".
    parsed.text = kept.join(QLatin1Char(' ')).trimmed();
    return parsed;
}

QString effectiveQuery(GlobalSearchScope scope, const QString &text, bool hasAttachment, const std::optional<QString> &fromUsername) {
    const QString trimmed = text.trimmed();
    if (scope == GlobalSearchScope::conversations) return trimmed;
    QStringList parts;
    if (!trimmed.isEmpty()) parts.append(trimmed);
    if (hasAttachment) parts.append(QStringLiteral("has:attachment"));
    // A blank name adds no operator. Text "hi" with both filters and the name "ann" gives "hi
    // has:attachment from:@ann".
    if (fromUsername && !fromUsername->trimmed().isEmpty()) parts.append(QStringLiteral("from:@") + fromUsername->trimmed());
    return parts.join(QLatin1Char(' '));
}

QString highlightTerm(const QString &fieldText) {
    QStringList words;
    for (const QString &token : fieldText.trimmed().split(inlineBlanks(), Qt::SkipEmptyParts)) {
        // Dropped by prefix alone, so even a name that parseInline would leave in the text is not
        // highlighted.
        if (token.startsWith(QLatin1StringView("from:@"), Qt::CaseInsensitive)) continue;
        if (token.compare(QLatin1StringView("has:attachment"), Qt::CaseInsensitive) == 0) continue;
        words.append(token);
    }
    return words.join(QLatin1Char(' '));
}

GlobalSearchScope nextScope(GlobalSearchScope scope, bool conversationKnown) {
    switch (scope) {
    case GlobalSearchScope::messages: return GlobalSearchScope::conversations;
    case GlobalSearchScope::conversations: return conversationKnown ? GlobalSearchScope::currentChat : GlobalSearchScope::messages;
    // Leaves the switch for the shared return below, which closes the cycle at messages.
    case GlobalSearchScope::currentChat: break;
    }
    return GlobalSearchScope::messages;
}

QList<ConversationRow> conversationMatches(const QList<Conversation> &conversations, const QList<DirectChat> &directChats,
                                           const QString &text, const QString &currentConversationId) {
    const QString lower = text.trimmed().toLower();
    QList<ConversationRow> rows;
    // Each name contains the empty string, so without this exit a blank field would list all
    // conversations.
    if (lower.isEmpty()) return rows;
    for (const Conversation &c : conversations) {
        const QString name = c.name.toLower();
        if (!name.contains(lower)) continue;
        rows.append({c.id, QStringLiteral("#") + c.name, false, c.id == currentConversationId, name.startsWith(lower) ? 100 : 70});
    }
    for (const DirectChat &d : directChats) {
        if (!directChatMatches(d, lower)) continue;
        // A start in either the display name or the nickname earns 100, although the label shows
        // only the display name.
        const bool starts = d.companion.displayName().toLower().startsWith(lower) || d.companion.nickname.toLower().startsWith(lower);
        rows.append({d.id, QStringLiteral("@") + d.companion.displayName(), true, d.id == currentConversationId, starts ? 100 : 70});
    }
    // The current chat comes first whatever its score. Labels are compared with their prefix, and
    // "#" sorts before "@", so at equal scores conversations precede direct chats. Rows that tie
    // completely keep their input order.
    std::stable_sort(rows.begin(), rows.end(), [](const ConversationRow &a, const ConversationRow &b) {
        if (a.isCurrent != b.isCurrent) return a.isCurrent;
        if (a.score != b.score) return a.score > b.score;
        return a.label < b.label;
    });
    return rows;
}

QString conversationLabel(const QString &conversationId, const QList<Conversation> &conversations, const QList<DirectChat> &directChats) {
    for (const Conversation &c : conversations)
        if (c.id == conversationId) return QStringLiteral("#") + c.name;
    for (const DirectChat &d : directChats)
        if (d.id == conversationId) return QStringLiteral("@") + d.companion.displayName();
    return QStringLiteral("Conversation");
}

std::optional<QString> currentChatName(const QString &conversationId, const QList<Conversation> &conversations,
                                       const QList<DirectChat> &directChats) {
    if (conversationId.isEmpty()) return std::nullopt;
    for (const Conversation &c : conversations)
        if (c.id == conversationId) return c.name;
    for (const DirectChat &d : directChats)
        if (d.id == conversationId) return d.companion.displayName();
    return std::nullopt;
}

QString scopeButtonLabel(GlobalSearchScope scope, const std::optional<QString> &chatName) {
    switch (scope) {
    case GlobalSearchScope::messages: return QStringLiteral("Сообщения");
    case GlobalSearchScope::conversations: return QStringLiteral("Беседы");
    case GlobalSearchScope::currentChat: break;
    }
    if (!chatName) return QStringLiteral("В: чате");
    // A name of 20 characters is shown whole; one of 21 becomes its first 20 and an ellipsis.
    const QString name = chatName->size() > 20 ? chatName->left(20) + QStringLiteral("…") : *chatName;
    return QStringLiteral("В: ") + name;
}

QString previewText(const SearchMessageResult &hit) {
    if (!hit.text.isEmpty()) return decodeMessageHtmlEntities(hit.text);
    return hit.hasAttachments() ? QStringLiteral("Message with attachments") : QStringLiteral("(empty message)");
}

QString highlightedHtml(const QString &text, const QString &term, const QColor &background) {
    // indexOf finds an empty term at 0, which would put an empty highlight in front of the text,
    // so it counts as no match.
    const qsizetype at = term.isEmpty() ? -1 : text.indexOf(term, 0, Qt::CaseInsensitive);
    // Escaping has to come before the line breaks are replaced, or the inserted <br> would itself
    // be escaped.
    auto escaped = [](const QString &part) { return part.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")); };
    if (at < 0) return escaped(text);
    // arg() applies to the literal alone, before the concatenation, so a "%1" inside a message is
    // left as it is.
    return escaped(text.left(at)) + QStringLiteral("<b><span style=\"background-color:%1\">").arg(background.name(QColor::HexArgb)) +
           escaped(text.mid(at, term.size())) + QStringLiteral("</span></b>") + escaped(text.mid(at + term.size()));
}

QString dayMonth(const QDateTime &time) { return time.toLocalTime().toString(QStringLiteral("dd.MM")); }

KeyAction keyAction(int key, bool autoRepeat, bool keypad) {
    // Checked before the key itself, so holding Escape or Return acts once.
    if (autoRepeat) return KeyAction::passOn;
    switch (key) {
    case Qt::Key_Escape: return KeyAction::close;
    case Qt::Key_Tab: return KeyAction::nextScope;
    case Qt::Key_Down: return KeyAction::down;
    case Qt::Key_Up: return KeyAction::up;
    case Qt::Key_Return: return KeyAction::open;
    case Qt::Key_Enter: return keypad ? KeyAction::passOn : KeyAction::open;
    default: return KeyAction::passOn;
    }
}

int steppedIndex(int index, int step, int count) {
    if (count <= 0) return index;
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 5 rows, stepping -1 from 0 gives -1, then 4; stepping +1 from 4 gives 0.
    return ((index + step) % count + count) % count;
}

} // namespace vintorra::searchwindow
