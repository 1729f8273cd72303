#include "presentation/widgets/messages/message_text_rules.h"

#include "presentation/widgets/messages/message_rich_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextDocument>

namespace vintorra {

void MessageTextRules::showEmoji(QQuickTextDocument *document, const QStringList &emoji) const {
    if (document && document->textDocument() && !emoji.isEmpty()) messagerichtext::showEmojiPictures(*document->textDocument(), emoji);
}

QString MessageTextRules::selection(QQuickTextDocument *document, int start, int end) const {
    if (!document || !document->textDocument()) return {};
    return messagerichtext::plainText(*document->textDocument(), start, end);
}

void MessageTextRules::copySelection(QQuickTextDocument *document, int start, int end) const {
    if (end <= start) return;
    QGuiApplication::clipboard()->setText(selection(document, start, end));
}

} // namespace vintorra
