/*
 * Puts real repositories, use cases and a tags provider on top of a fake socket client, so that
 * page tests run the same path as the application. A request passes from use case to repository to
 * client, where a scripted handler answers it. The constructor scripts the member search and the
 * tag list; further replies are up to the test.
 */
#pragma once

// The conversation holders of ConversationsFixture with what the create, access and edit pages add:
// the tags holder, the member search and the conversation requests, all over the same scripted client.
#include "data/datasources/websocket/space_tag_frame_decoder.h"
#include "data/repositories/space_repository_impl.h"
#include "data/repositories/user_space_tags_repository_impl.h"
#include "domain/use_cases/conversations/delete_conversation_use_case.h"
#include "domain/use_cases/conversations/get_conversation_members_use_case.h"
#include "domain/use_cases/conversations/manage_conversation_access_use_case.h"
#include "domain/use_cases/conversations/update_conversation_use_case.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "domain/use_cases/spaces/get_space_permissions_catalog_use_case.h"
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"
#include "domain/use_cases/spaces/get_space_tags_use_case.h"
#include "domain/use_cases/spaces/get_user_space_tags_use_case.h"
#include "domain/use_cases/spaces/manage_space_tag_use_case.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/widgets/conversations/access_picker_controller.h"

#include "conversations_fixture.h"

namespace vintorra::testing {

// The username repeats the id, so a check on the visible name has to use display_name.
inline QJsonObject memberJson(const QString &id, const QString &name) {
    return {{"user_id", id}, {"username", id}, {"display_name", name}, {"role", "member"}};
}

struct ConversationScreensFixture : ConversationsFixture {
    // Members are constructed in declaration order, so the repositories must stay above the use
    // cases built on them, and those above the tags provider that takes them.
    SpaceRepositoryImpl spaceRepo{client, ApiConfig{}, logger};
    UserSpaceTagsRepositoryImpl userTagsRepo{client, ApiConfig{}, logger};
    GetSpacePermissionsCatalogUseCase catalog{spaceRepo};
    GetSpaceTagAssignmentsUseCase assignments{spaceRepo};
    GetSpaceTagsUseCase spaceTags{spaceRepo};
    GetUserSpaceTagsUseCase userTags{userTagsRepo};
    ManageSpaceTagUseCase manageTags{spaceRepo};
    SpaceTagFrameDecoder tagFrames;
    SpaceTagsProvider tags{catalog, assignments, spaceTags, userTags, manageTags, tagFrames, clock};
    GetSpaceMembersUseCase getMembers{spaceRepo};
    UpdateConversationUseCase update{repo};
    DeleteConversationUseCase remove{repo};
    ManageConversationAccessUseCase access{repo};
    GetConversationMembersUseCase conversationMembers{repo};

    // The space's roster; a search keeps the members whose name holds the query.
    QList<QJsonObject> roster{memberJson("me", "Я"), memberJson("u1", "Анна"), memberJson("u2", "Борис"),
                              memberJson("u3", "Вера")};

    ConversationScreensFixture() {
        // The handler reads roster when a request arrives, so a test can change the list until
        // then. An empty query returns everyone; "ан" would match only Анна, since case is
        // ignored.
        client.setHandler("space.members", [this](const FakeWebSocketClient::Request &r) {
            const QString query = r.payload->value("search_query").toString();
            QJsonArray out;
            for (const QJsonObject &m : roster)
                if (query.isEmpty() || m.value("display_name").toString().contains(query, Qt::CaseInsensitive))
                    out.append(m);
            // A handler builds the payload envelope itself, whereas replyWith below is given the
            // contents alone.
            return QJsonObject{{"payload", QJsonObject{{"members", out}}}};
        });
        // The tags arrive sorted neither by id nor by name.
        client.replyWith("space.tags.list",
                         {{"tags", QJsonArray{QJsonObject{{"id", "t2"}, {"name", "design"}},
                                              QJsonObject{{"id", "t1"}, {"name", "Backend"}}}}});
    }

    // These are pointers into the fixture, so it must outlive a controller built from them.
    AccessPickerController::Dependencies pickers() { return {&bus, &getMembers, &tags, &clock}; }
    // One entry per member request, repeats included; a request without a search appears as an
    // empty string.
    QStringList searches() const {
        QStringList out;
        for (const auto &r : client.requestsOf("space.members")) out.append(r.payload->value("search_query").toString());
        return out;
    }
};

} // namespace vintorra::testing
