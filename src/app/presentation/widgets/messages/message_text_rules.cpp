/*
 * Gives QML the rich-text helpers for a body view: drawing its emoji, reading a range as plain
 * text and copying that range. It holds no state, so each call works on the view or document it is
 * handed.
 */
#include "presentation/widgets/messages/message_text_rules.h"

#include "presentation/widgets/messages/emoji_layer.h"
#include "presentation/widgets/messages/message_rich_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextDocument>

namespace vintorra {

void MessageTextRules::showEmoji(QQuickItem *view, const QStringList &emoji) const { EmojiLayer::show(view, emoji); }

QString MessageTextRules::selection(QQuickTextDocument *document, int start, int end) const {
    // A view without a document reads as empty text.
    if (!document || !document->textDocument()) return {};
    return messagerichtext::plainText(*document->textDocument(), start, end);
}

void MessageTextRules::copySelection(QQuickTextDocument *document, int start, int end) const {
    if (end <= start) return;
    QGuiApplication::clipboard()->setText(selection(document, start, end));
}

} // namespace vintorra
