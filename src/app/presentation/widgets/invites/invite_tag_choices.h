#pragma once

#include <QVariantList>

namespace vintorra {

class SpaceTagsProvider;

// The space's tags as chips to choose from: {"id", "name", "color"}, in the holder's order.
QVariantList inviteTagChoices(const SpaceTagsProvider *tags);

} // namespace vintorra
