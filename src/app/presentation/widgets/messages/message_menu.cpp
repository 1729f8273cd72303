/*
 * Builds the action menu of a message as three groups, puts a divider only between groups that
 * have entries, and works out where the panel goes and how wide it is. What shows depends on both
 * the message's own state and the caller's offer, so an offered action may still be dropped, as
 * editing is on a deleted message. The functions keep no state between calls.
 */
#include "presentation/widgets/messages/message_menu.h"

#include "presentation/widgets/messages/message_html_entities.h"

#include <algorithm>
#include <cmath>

namespace vintorra::messagemenu {

QList<Entry> entries(const Message &message, const Offer &offer) {
    const bool deleted = message.isDeleted;
    QList<Entry> groupA;
    if (!deleted && offer.addReaction)
        groupA.append({QStringLiteral("add_reaction"), QStringLiteral("Добавить реакцию"), QStringLiteral("add_reaction"), {}});
    const bool replyShown = !deleted && offer.reply;
    if (replyShown) groupA.append({QStringLiteral("reply"), QStringLiteral("Ответить"), QStringLiteral("reply"), QStringLiteral("Ctrl+R")});
    if (replyShown && offer.canStartThread && !message.thread)
        groupA.append({QStringLiteral("create_thread"), QStringLiteral("Начать тред"), QStringLiteral("forum"),
                       QStringLiteral("Ctrl+⇧+T")});
    // Not tied to `deleted`: a deleted message still leads to its thread, which is why
    // `rowOpensMenu` lets such a row open a menu.
    if (message.thread && offer.thread)
        groupA.append({QStringLiteral("open_thread"), QStringLiteral("Открыть тред"), QStringLiteral("forum"), {}});

    QList<Entry> groupB;
    if (!message.reactions.isEmpty() && offer.viewReactions)
        groupB.append({QStringLiteral("view_reactions"), QStringLiteral("Посмотреть реакции"), QStringLiteral("visibility"), {}});
    if (!deleted && message.hasText())
        groupB.append({QStringLiteral("copy"),
                       offer.selectedText.isEmpty() ? QStringLiteral("Копировать") : QStringLiteral("Копировать выделенное"),
                       QStringLiteral("content_copy"), QStringLiteral("Ctrl+C")});
    if (offer.download) groupB.append({QStringLiteral("download"), offer.downloadLabel, QStringLiteral("download"), {}});

    QList<Entry> groupC;
    if (offer.edit) groupC.append({QStringLiteral("edit"), QStringLiteral("Редактировать"), QStringLiteral("edit"), QStringLiteral("Ctrl+E")});
    if (offer.remove)
        groupC.append({QStringLiteral("delete"), QStringLiteral("Удалить"), QStringLiteral("delete_outline"), {}, true});
    if (deleted) groupC.clear();

    QList<Entry> result = groupA;
    if (!groupA.isEmpty() && !groupB.isEmpty()) result.append(Entry{});
    result += groupB;
    // Tests the result so far rather than group B, so A and C are still parted when B is empty:
    // reply, divider, edit.
    if (!groupC.isEmpty() && !result.isEmpty()) result.append(Entry{});
    result += groupC;
    return result;
}

bool rowOpensMenu(const Message &message) {
    return !message.isSystem && (!message.isDeleted || message.thread.has_value());
}

QString copyText(const Message &message, const QString &selectedText) {
    return selectedText.isEmpty() ? decodeMessageHtmlEntities(message.text) : selectedText;
}

QPointF placement(QPointF anchor, QSizeF panel, QSizeF overlay) {
    constexpr double kMargin = 8;
    double left = anchor.x();
    double top = anchor.y() + kMargin;
    // A panel 200 wide at x 700 in an overlay 800 wide would end at 900, past 792, so it moves to
    // 592.
    if (left + panel.width() > overlay.width() - kMargin) left = overlay.width() - panel.width() - kMargin;
    if (top + panel.height() > overlay.height() - kMargin) top = overlay.height() - panel.height() - kMargin;
    // These come last, so a panel larger than the overlay starts at 8 and runs over the far edge
    // instead.
    left = std::max(left, kMargin);
    top = std::max(top, kMargin);
    return {left, top};
}

double panelWidth(double naturalWidth) {
    // Rounds up first and clamps after: 201 gives 208, while 100 gives 104 and then 180.
    return std::clamp(std::ceil(naturalWidth / 8.0) * 8.0, 180.0, 320.0);
}

} // namespace vintorra::messagemenu
