/*
 * Keeps a list of named readers and runs a message through them in the order added, collecting one
 * part for each reader that returns content.
 */
#include "presentation/widgets/messages/bot_content_kinds.h"

#include <algorithm>

namespace vintorra {

bool BotContentKinds::add(Kind kind) {
    // A kind without a reader is refused here, because partsOf() calls `read` unchecked.
    if (kind.name.isEmpty() || !kind.read) return false;
    if (std::any_of(m_kinds.cbegin(), m_kinds.cend(), [&](const Kind &k) { return k.name == kind.name; })) return false;
    m_kinds.append(std::move(kind));
    return true;
}

QVariantList BotContentKinds::partsOf(const Message &message) const {
    QVariantList parts;
    if (message.isDeleted || message.isSystem) return parts;
    for (const Kind &kind : m_kinds) {
        std::optional<QVariant> content = kind.read(message);
        if (content) parts.append(QVariant::fromValue(BotContentPart{kind.name, kind.view, std::move(*content)}));
    }
    return parts;
}

} // namespace vintorra
