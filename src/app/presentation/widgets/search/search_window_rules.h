#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/search_message_result.h"
#include "presentation/providers/search/search_ui_provider.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The rules of the global search window, as pure functions the window's model and the tests share.
namespace vintorra::searchwindow {

// A whole query put into the field (from the history or a suggestion) split into the field's text and
// the two filters. Unlike the search's own parser it never fails, and a "from:@" name here holds only
// letters, digits and underscores (anything else stays in the text for the search to read).
struct ParsedInlineQuery {
    QString text;
    bool hasAttachment = false;
    std::optional<QString> fromUsername;
    bool operator==(const ParsedInlineQuery &other) const = default;
};
ParsedInlineQuery parseInline(const QString &query);

// What is searched and saved: the text, then "has:attachment", then "from:@name"; the text alone when
// looking for conversations.
QString effectiveQuery(GlobalSearchScope scope, const QString &text, bool hasAttachment, const std::optional<QString> &fromUsername);

// The words a hit's preview highlights: the field's words without operators.
QString highlightTerm(const QString &fieldText);

// Tab: messages → conversations → the current chat (when one is known, else messages) → messages.
GlobalSearchScope nextScope(GlobalSearchScope scope, bool conversationKnown);

struct ConversationRow {
    QString conversationId;
    QString label;
    bool isDirect = false;
    bool isCurrent = false;
    int score = 0;
    bool operator==(const ConversationRow &other) const = default;
};
// The rows of the conversations scope: names containing the text, the current conversation first,
// then names that start with it, then by label.
QList<ConversationRow> conversationMatches(const QList<Conversation> &conversations, const QList<DirectChat> &directChats,
                                           const QString &text, const QString &currentConversationId);

// "#name", "@peer" or "Conversation" for a hit's conversation.
QString conversationLabel(const QString &conversationId, const QList<Conversation> &conversations, const QList<DirectChat> &directChats);
// The chat of the current-chat scope by name, or none.
std::optional<QString> currentChatName(const QString &conversationId, const QList<Conversation> &conversations,
                                       const QList<DirectChat> &directChats);
// "Сообщения", "Беседы", or "В: " and the chat's name cut to 20 characters ("чате" when unknown).
QString scopeButtonLabel(GlobalSearchScope scope, const std::optional<QString> &chatName);

// The hit's text with entities decoded, or a stand-in for an empty one.
QString previewText(const SearchMessageResult &hit);
// Rich text of `text` with the first occurrence of `term` (any case) bold on `background`; the rest
// escaped, so nothing a message holds is read as markup.
QString highlightedHtml(const QString &text, const QString &term, const QColor &background);
// "dd.MM" of the local time.
QString dayMonth(const QDateTime &time);

// What a key does in the window. Escape, Tab, the arrows and the main Enter are consumed even when
// they do nothing; every other key (and every repeat) goes on to the field.
enum class KeyAction { passOn, close, nextScope, down, up, open };
KeyAction keyAction(int key, bool autoRepeat, bool keypad);
// The highlighted row after a step, wrapping at both ends; unchanged without rows.
int steppedIndex(int index, int step, int count);

} // namespace vintorra::searchwindow
