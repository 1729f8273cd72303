#pragma once

#include "domain/entities/space_tag_action.h"

#include <QStringList>

#include <optional>

namespace vintorra {

// One "space.tag.manage" call. Every field but the action is optional.
struct SpaceTagManageRequest {
    SpaceTagAction action = SpaceTagAction::create;
    std::optional<QString> tagId;
    std::optional<QString> name;
    std::optional<QStringList> permissions;
    std::optional<bool> isMentionable;
    std::optional<QString> color;
    std::optional<QString> icon;
    std::optional<QStringList> targetUserIds;
};

} // namespace vintorra
