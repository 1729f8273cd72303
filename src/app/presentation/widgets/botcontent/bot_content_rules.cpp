/*
 * Connects QML to the bot content code: `segments` parses CommonMark into maps a view can draw,
 * and `openLink` checks an address before handing it to a replaceable opener. The opener is one
 * static function shared by the whole process, so replacing it affects every instance.
 */
#include "presentation/widgets/botcontent/bot_content_rules.h"

#include "presentation/widgets/botcontent/bot_rich_content.h"
#include "presentation/widgets/messages/markdown_span_builder.h"
#include "presentation/widgets/messages/message_rich_text.h"

#include <QDesktopServices>
#include <QVariantMap>

namespace vintorra {

namespace {

BotContentRules::Opener &botLinkOpener() {
    // A function-local static is created on first use, so `setOpener` may run before any link was
    // opened.
    static BotContentRules::Opener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

QVariantList BotContentRules::segments(const QString &commonMark, const QColor &codeBackground, const QColor &inlineCode,
                                       const QColor &link, double baseFontSize) const {
    QVariantList out;
    if (commonMark.isEmpty()) return out;
    const MessageTextColors colors{codeBackground, inlineCode, link};
    const MarkdownBuildResult result = MarkdownSpanBuilder::build(commonMark);
    for (const MarkdownSegment &segment : result.segments) {
        QVariantMap entry;
        // Code keeps its text and language, empty when none was given; the other kinds are
        // rendered to HTML, with `emoji` passed along for `toHtml` to fill.
        if (segment.kind == MarkdownSegment::Kind::CodeBlock) {
            entry.insert(QStringLiteral("kind"), QStringLiteral("code"));
            entry.insert(QStringLiteral("code"), segment.code);
            entry.insert(QStringLiteral("language"), segment.language.value_or(QString()));
        } else {
            QStringList emoji;
            entry.insert(QStringLiteral("kind"), segment.kind == MarkdownSegment::Kind::Quote ? QStringLiteral("quote")
                                                                                             : QStringLiteral("inline"));
            entry.insert(QStringLiteral("html"), messagerichtext::toHtml(segment.spans, colors, baseFontSize, &emoji));
            entry.insert(QStringLiteral("emoji"), emoji);
        }
        out.append(entry);
    }
    return out;
}

bool BotContentRules::openLink(const QString &address) const {
    if (!botcontent::isOpenableLink(address)) return false;
    const Opener &opener = botLinkOpener();
    if (opener) opener(QUrl(address.trimmed(), QUrl::TolerantMode));
    // True says that the address was accepted; the opener's own result is dropped, and an empty
    // opener also ends here.
    return true;
}

BotContentRules::Opener BotContentRules::setOpener(Opener opener) {
    return std::exchange(botLinkOpener(), std::move(opener));
}

} // namespace vintorra
