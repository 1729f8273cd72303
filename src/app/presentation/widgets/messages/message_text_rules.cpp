#include "presentation/widgets/messages/message_text_rules.h"

#include "presentation/widgets/messages/message_rich_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextDocument>

namespace vintorra {

void MessageTextRules::showEmoji(QQuickTextDocument *document, const QStringList &emoji) const {
    // The sharpest screen's pixels: a window moved to it later shows the same pictures sharp.
    if (document && document->textDocument() && !emoji.isEmpty())
        messagerichtext::showEmojiPictures(*document->textDocument(), emoji, qGuiApp->devicePixelRatio());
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
