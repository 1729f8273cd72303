#include "presentation/widgets/conversations/conversations_panel_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/widgets/conversations/registry_lookups.h"
#include "presentation/providers/space_tags_provider.h"
#include "presentation/utils/after_frame.h"


namespace vintorra {

ConversationsPanelModel::ConversationsPanelModel(QObject *parent)
    : ConversationsPanelModel(Dependencies{&getIt<ConversationsProvider>(), &getIt<SpaceTagsProvider>(),
                                           &signedInUserIdFromRegistry},
                              parent) {}

ConversationsPanelModel::ConversationsPanelModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    ConversationsProvider *conversations = m_deps.conversations;
    connect(conversations, &ConversationsProvider::statusChanged, this, &ConversationsPanelModel::bodyChanged);
    connect(conversations, &ConversationsProvider::listsChanged, this, &ConversationsPanelModel::bodyChanged);
    connect(conversations, &ConversationsProvider::listsChanged, this, &ConversationsPanelModel::scheduleEnsure);
    connect(conversations, &ConversationsProvider::currentSpaceChanged, this, &ConversationsPanelModel::scheduleEnsure);
    connect(conversations, &ConversationsProvider::selectedConversationChanged, this,
            &ConversationsPanelModel::scheduleEnsure);
    connect(m_deps.tags, &SpaceTagsProvider::permissionsChanged, this, &ConversationsPanelModel::permissionsChanged);
    scheduleEnsure();
}

void ConversationsPanelModel::setConversationsExpanded(bool expanded) {
    if (expanded == m_conversationsExpanded) return;
    m_conversationsExpanded = expanded;
    Q_EMIT expandedChanged();
}

void ConversationsPanelModel::setVoiceChannelsExpanded(bool expanded) {
    if (expanded == m_voiceExpanded) return;
    m_voiceExpanded = expanded;
    Q_EMIT expandedChanged();
}

void ConversationsPanelModel::setDirectChatsExpanded(bool expanded) {
    if (expanded == m_directExpanded) return;
    m_directExpanded = expanded;
    Q_EMIT expandedChanged();
}

ConversationsPanelModel::Body ConversationsPanelModel::body() const {
    const ConversationsProvider &c = *m_deps.conversations;
    if (c.isLoading()) return Body::Loading;
    if (c.error()) return Body::Error;
    if (c.conversations().isEmpty() && c.directChats().isEmpty()) return Body::Empty;
    return Body::List;
}

QString ConversationsPanelModel::errorText() const { return m_deps.conversations->errorText(); }

bool ConversationsPanelModel::hasDirectChats() const { return !m_deps.conversations->directChats().isEmpty(); }

bool ConversationsPanelModel::canEdit() const { return m_deps.tags->permissions().canEditConversation(); }

bool ConversationsPanelModel::canCreateVoiceChannel() const { return m_deps.tags->permissions().canCreateVoiceChannel(); }

bool ConversationsPanelModel::canPinThread() const { return m_deps.tags->permissions().canPinThread(); }

void ConversationsPanelModel::retry() {
    const std::optional<QString> &space = m_deps.conversations->currentSpaceId();
    if (!space) return;
    spawn(m_deps.conversations->loadConversations(*space, true), "ConversationsPanelModel.retry");
}

void ConversationsPanelModel::scheduleEnsure() {
    if (m_ensureQueued) return;
    m_ensureQueued = true;
    afterFrame(this, [this] {
        m_ensureQueued = false;
        ensurePermissions();
    });
}

void ConversationsPanelModel::ensurePermissions() {
    const std::optional<QString> &space = m_deps.conversations->currentSpaceId();
    const std::optional<QString> user = m_deps.currentUserId ? m_deps.currentUserId() : std::nullopt;
    if (!space || !user) return;
    spawn(m_deps.tags->ensurePermissionsLoaded(*space, *user), "ConversationsPanelModel.ensurePermissions");
}

} // namespace vintorra
