/*
 * Turns the provider's tags into a list of plain maps that QML can read, empty when there is no
 * provider.
 */
#include "presentation/widgets/invites/invite_tag_choices.h"

#include "presentation/providers/space_tags_provider.h"

namespace vintorra {

QVariantList inviteTagChoices(const SpaceTagsProvider *tags) {
    QVariantList out;
    if (!tags) return out;
    for (const SpaceTag &tag : tags->tags()) out.append(QVariantMap{{"id", tag.id}, {"name", tag.name}, {"color", tag.color}});
    return out;
}

} // namespace vintorra
