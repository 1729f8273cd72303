#pragma once

#include "presentation/providers/app_update_provider.h"
#include "presentation/providers/appearance_provider.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/connection_status_provider.h"
#include "presentation/providers/conversation_info_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/providers/cross_space_activity_provider.h"
#include "presentation/providers/integration_bots_provider.h"
#include "presentation/providers/integration_outgoing_webhooks_provider.h"
#include "presentation/providers/integration_webhooks_provider.h"
#include "presentation/providers/invites/space_invite_join_provider.h"
#include "presentation/providers/invites/space_invites_provider.h"
#include "presentation/providers/member_profile_provider.h"
#include "presentation/providers/messages/chat_settings_provider.h"
#include "presentation/providers/presence_provider.h"
#include "presentation/providers/soundboard/soundboard_provider.h"
#include "presentation/providers/space_members_provider.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/providers/spaces_provider.h"
#include "presentation/providers/thread_provider.h"
#include "presentation/utils/qml_singleton.h"
#include "presentation/widgets/calls/guest_participant_sheets.h"

#include <QObject>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The long-lived state holders as QML singletons under their class names, declared here rather than
// in the holders so they stay plain C++ classes. Each wrapper's `create` hands QML the registry's
// object, so views and code that uses `getIt` share one instance, and the module's type information
// describes every holder's properties for qmllint. A foreign wrapper's `create` wins over a default
// constructor (unlike a `create` on the class itself in Qt 6.4). A holder joins with one line (moc and
// the type registrar read the expanded wrapper).
#define VINTORRA_REGISTRY_HOLDER_IN_QML(Holder)                                                      \
    struct Holder##Singleton {                                                                       \
        Q_GADGET                                                                                     \
        QML_FOREIGN(vintorra::Holder)                                                                \
        QML_NAMED_ELEMENT(Holder)                                                                    \
        QML_SINGLETON                                                                                \
    public:                                                                                          \
        static Holder *create(QQmlEngine *, QJSEngine *) { return qmlSingletonFromRegistry<Holder>(); } \
    };

namespace vintorra::qmlholders {

// The integration holders' shared base, so views (and qmllint) know its properties.
struct IntegrationStateProviderForeign {
    Q_GADGET
    QML_FOREIGN(vintorra::IntegrationStateProvider)
    QML_ANONYMOUS
};

VINTORRA_REGISTRY_HOLDER_IN_QML(AuthProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SpacesProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(ConversationsProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SpaceMembersProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SpaceTagsProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(ThreadProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(MemberProfileProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(ConversationInfoProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(PresenceProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(ConnectionStatusProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(CrossSpaceActivityProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(AppUpdateProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(AppearanceProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(ChatSettingsProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(RtcProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SoundboardProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(IntegrationBotsProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(IntegrationWebhooksProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(IntegrationOutgoingWebhooksProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SpaceInvitesProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(SpaceInviteJoinProvider)
VINTORRA_REGISTRY_HOLDER_IN_QML(GuestParticipantSheets)

} // namespace vintorra::qmlholders

#undef VINTORRA_REGISTRY_HOLDER_IN_QML
