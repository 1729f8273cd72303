/*
 * Lets tests drive the tags and members providers through real repositories and use cases while a
 * scripted client answers each request type from fields of the fixture. SetUp fills those fields
 * and installs the handlers; a "space.tag.manage" request goes to manageTag, which changes them,
 * so the next list or assignments request shows the result. Tests usually call loadSpace first,
 * then act on the providers and compare the actions sent or the service's fields.
 */
#pragma once

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/repositories/space_repository_impl.h"
#include "data/repositories/user_space_tags_repository_impl.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"

#include "async_helpers.h"
#include "fake_websocket_client.h"
#include "frame_decoders.h"
#include "json_helpers.h"
#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace vintorra::testing {

// The tags and members holders over the real repository, with a small service in memory behind a
// scripted client: tags, assignments and members of space "s1" that "space.tag.manage" changes.
class TagsFixture : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared, so the client, logger, repositories
    // and use cases must stay above whatever is built from them.
    FakeWebSocketClient client;
    FrameDecoders frames{client};
    ApiLogger logger;
    SpaceRepositoryImpl repo{client, ApiConfig{}, logger};
    UserSpaceTagsRepositoryImpl userRepo{client, ApiConfig{}, logger};
    GetSpacePermissionsCatalogUseCase catalog{repo};
    GetSpaceTagAssignmentsUseCase assignments{repo};
    GetSpaceTagsUseCase tagsUseCase{repo};
    GetUserSpaceTagsUseCase userTags{userRepo};
    ManageSpaceTagUseCase manage{repo};
    GetSpaceMembersUseCase getMembers{repo};
    EventBus bus;
    ManualClock clock;
    SpaceTagsProvider tags{catalog, assignments, tagsUseCase, userTags, manage, frames.tags, clock};
    SpaceMembersProvider members{bus, getMembers, nullptr};

    // The service's state.
    QJsonArray serviceTags;
    // Tag ids by user id. QHash has no fixed order, so the entries of the assignments reply may
    // come in any order.
    QHash<QString, QStringList> serviceAssignments;
    QJsonArray serviceMembers;
    QString refuseManage;  // an error for the next "space.tag.manage"
    // The first created tag becomes "t100", clear of the seeded "t1" and "t2".
    int nextTag = 100;

    // The handlers capture the fixture and read its fields when a request arrives, so a test may
    // change a field after SetUp and the next reply shows it. The catalog is the exception: its
    // reply is constant.
    void SetUp() override {
        // "t1" carries every field, while "t2" leaves out colour, icon and permissions, so parsing
        // has to cope with missing keys.
        serviceTags = {QJsonObject{{"id", "t1"}, {"name", "Дизайн"}, {"color", "#3B82F6"}, {"icon", "star"},
                                   {"permissions", QJsonArray{"space:pin_thread", "voice:moderate"}}},
                       QJsonObject{{"id", "t2"}, {"name", "Backend"}, {"is_protected", true}}};
        // "u3" and "u4" have no entry, so the assignments reply does not mention them until an
        // action targets them.
        serviceAssignments = {{"u1", {"t1"}}, {"u2", {"t1", "t2"}}};
        for (const char *id : {"u1", "u2", "u3", "u4"})
            serviceMembers.append(QJsonObject{{"user_id", id}, {"username", QString("user_") + id},
                                              {"first_name", QString("Имя ") + id}});
        client.setHandler("space.tags.list", [this](const auto &) {
            return QJsonObject{{"payload", QJsonObject{{"tags", serviceTags}, {"can_manage_tags", true}}}};
        });
        // A user who lost the last tag keeps an entry with an empty "tag_ids" list.
        client.setHandler("space.tags.assignments", [this](const auto &) {
            QJsonArray out;
            for (auto it = serviceAssignments.cbegin(); it != serviceAssignments.cend(); ++it)
                out.append(QJsonObject{{"user_id", it.key()}, {"tag_ids", QJsonArray::fromStringList(it.value())}});
            return QJsonObject{{"payload", QJsonObject{{"assignments", out}, {"can_manage_tags", true}}}};
        });
        // The limit of 20 is only reported here; manageTag creates tags without counting them.
        client.setHandler("space.permissions.catalog", [](const auto &) {
            return QJsonObject{{"payload", jsonObject(R"({"effective_permissions": ["space:manage"], "can_manage_tags": true,
                "tag_limits": {"max_tags_per_space": 20},
                "permissions": [{"code": "space:pin_thread", "label": "Закреплять", "group": "Каналы"},
                                {"code": "voice:moderate", "label": "Модерировать", "group": "Голос"},
                                {"code": "space:manage", "label": "Управлять", "group": "Пространство"}]})")}};
        });
        client.setHandler("space.members", [this](const auto &) {
            return QJsonObject{{"payload", QJsonObject{{"members", serviceMembers}}}};
        });
        client.setHandler("space.tag.manage", [this](const auto &r) { return manageTag(*r.payload); });
    }

    // Applies one action to the service's fields and answers with the tag.
    QJsonObject manageTag(const QJsonObject &payload) {
        // A refusal works once: it is cleared as it is used and returns before anything changes,
        // so a retry of the same request succeeds.
        if (!refuseManage.isEmpty()) {
            const QString error = refuseManage;
            refuseManage.clear();
            return QJsonObject{{"payload", QJsonObject{{"error", error}}}};
        }
        const QString action = payload.value("action").toString();
        QJsonObject tag = payload.value("tag").toObject();
        const QString id = tag.value("id").toString();
        QStringList targets;
        for (const QJsonValue &t : payload.value("target_user_ids").toArray()) targets.append(t.toString());
        if (action == "CREATE") {
            // Replaces an id the request may have carried; the reply returns the new one.
            tag.insert("id", QString("t%1").arg(nextTag++));
            serviceTags.append(tag);
        } else if (action == "UPDATE") {
            for (int i = 0; i < serviceTags.size(); ++i) {
                QJsonObject t = serviceTags[i].toObject();
                if (t.value("id").toString() != id) continue;
                // Only the keys sent are overwritten: an update with just "id" and "name" keeps
                // the colour and permissions. An unknown id changes nothing.
                for (auto it = tag.constBegin(); it != tag.constEnd(); ++it) t.insert(it.key(), it.value());
                // The object read above is a copy, so it has to be written back into the array.
                serviceTags[i] = t;
            }
        } else if (action == "DELETE") {
            // Removing shifts the later tags down, so the index steps back; otherwise the tag
            // after the removed one would be skipped.
            for (int i = 0; i < serviceTags.size(); ++i)
                if (serviceTags[i].toObject().value("id").toString() == id) serviceTags.removeAt(i--);
            // The id leaves the users as well, or the assignments reply would name a tag that the
            // list no longer has.
            for (QStringList &ids : serviceAssignments) ids.removeAll(id);
        } else {
            for (const QString &user : targets) {
                // Every action not named above lands here and removes the tag. ADD_MEMBER then
                // appends it again, so adding twice leaves one copy: "u2" with t1, t2 given t1
                // ends with t2, t1. The index operator creates the entry for a user without one.
                serviceAssignments[user].removeAll(id);
                if (action == "ADD_MEMBER") serviceAssignments[user].append(id);
            }
        }
        return QJsonObject{{"payload", QJsonObject{{"tag", tag}}}};
    }

    // Loads members and tags to completion, then forgets those requests, so later checks see only
    // what the test itself caused. A failed load throws here.
    void loadSpace() {
        runTask(members.loadMembers("s1"));
        runTask(tags.loadForMembers("s1", {"u1", "u2", "u3", "u4"}));
        client.clearRequests();
    }

    // The "space.tag.manage" actions sent, in order, and how many tag reloads followed.
    QStringList manageActions() const {
        QStringList out;
        for (const auto &r : client.requestsOf("space.tag.manage")) out.append(r.payload->value("action").toString());
        return out;
    }
};

} // namespace vintorra::testing
