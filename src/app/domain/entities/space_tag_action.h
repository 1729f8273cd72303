#pragma once

#include <QString>

namespace vintorra {

// Kind of a tag mutation; each value is sent on the wire as its "action" text.
enum class SpaceTagAction { create, update, remove, addMember, removeMember };

inline QString wireText(SpaceTagAction action) {
    switch (action) {
    case SpaceTagAction::create: return QStringLiteral("CREATE");
    case SpaceTagAction::update: return QStringLiteral("UPDATE");
    case SpaceTagAction::remove: return QStringLiteral("DELETE");
    case SpaceTagAction::addMember: return QStringLiteral("ADD_MEMBER");
    case SpaceTagAction::removeMember: return QStringLiteral("REMOVE_MEMBER");
    }
    return {};
}

} // namespace vintorra
