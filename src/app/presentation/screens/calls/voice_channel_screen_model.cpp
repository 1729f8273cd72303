/*
 * Backs the page of one voice channel by reading the shared call provider and comparing its
 * channel with the page's conversation id. It keeps no copy of the call state: title, subtitle,
 * error and the connected flags are worked out on each read, and `changed` tells bindings to read
 * them again. The provider's call changes also feed the error notice. Joining hands the request to
 * the provider, while leaving runs as a spawned task that asks for the page to close when it
 * finishes.
 */
#include "presentation/screens/calls/voice_channel_screen_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"

namespace vintorra {

// Picks the Russian noun form from the last digit, with the teens as an exception. 21 gives r10 =
// 1 and r100 = 21, so "участник"; 22 keeps the default "участника"; 11 and 12 both end in
// "участников", 11 through r10 < 2 and 12 through the r100 range.
QString participantCountText(int count) {
    const int r10 = count % 10;
    const int r100 = count % 100;
    const char *noun = " участника";
    if (r10 == 1 && r100 != 11) noun = " участник";
    else if (r10 < 2 || r10 > 4 || (r100 >= 12 && r100 <= 14)) noun = " участников";
    return QString::number(count) + QString::fromUtf8(noun);
}

VoiceChannelScreenModel::VoiceChannelScreenModel(QObject *parent)
    : VoiceChannelScreenModel(ServiceLocator::instance().find<RtcProvider>(),
                              ServiceLocator::instance().find<ConversationsProvider>(),
                              ServiceLocator::instance().find<SnackBarService>(), parent) {}

VoiceChannelScreenModel::VoiceChannelScreenModel(RtcProvider *provider, ConversationsProvider *conversations,
                                                 SnackBarService *notices, QObject *parent)
    : QObject(parent), m_provider(provider), m_conversations(conversations), m_errorNotice(notices) {
    // Both holders may be null; the getters then fall back to plain defaults, so a page without a
    // call area still shows a title.
    if (provider) {
        connect(provider, &RtcProvider::callChanged, this, &VoiceChannelScreenModel::changed);
        connect(provider, &RtcProvider::callChanged, this, &VoiceChannelScreenModel::noticeCallError);
    }
    if (conversations) connect(conversations, &ConversationsProvider::listsChanged, this, &VoiceChannelScreenModel::changed);
}

void VoiceChannelScreenModel::setConversationId(const QString &id) {
    if (m_conversationId == id) return;
    m_conversationId = id;
    Q_EMIT changed();
}

QString VoiceChannelScreenModel::title() const {
    if (m_conversations) {
        for (const Conversation &channel : m_conversations->voiceChannels())
            if (channel.id == m_conversationId) return channel.name;
    }
    return QStringLiteral("Голосовой канал");
}

// True only for a call in this page's channel: being connected to another one gives false. A true
// result also means m_provider is set, which `subtitle` relies on.
bool VoiceChannelScreenModel::connectedHere() const {
    return m_provider && m_provider->isInVoiceChannel() &&
           m_provider->currentVoiceChannelConversationId() == m_conversationId;
}

bool VoiceChannelScreenModel::connectingHere() const {
    return m_provider && m_provider->isConnectingToVoiceChannel() &&
           m_provider->currentVoiceChannelConversationId() == m_conversationId;
}

QString VoiceChannelScreenModel::subtitle() const {
    if (connectedHere()) return participantCountText(int(m_provider->participants().size()));
    if (connectingHere()) return QStringLiteral("Подключение...");
    return {};
}

QString VoiceChannelScreenModel::error() const {
    return m_provider ? m_provider->state().error.value_or(QString()) : QString();
}

void VoiceChannelScreenModel::noticeCallError() { m_errorNotice.follow(error(), connectedHere()); }

bool VoiceChannelScreenModel::hasRoom() const { return m_provider && m_provider->state().roomId.has_value(); }

void VoiceChannelScreenModel::join() {
    // Being connected or connecting to a different channel does not stop the request; only this
    // channel's own state does.
    if (!m_provider || m_conversationId.isEmpty() || connectedHere() || connectingHere()) return;
    m_provider->requestJoinVoiceChannel(m_conversationId);
}

void VoiceChannelScreenModel::leave() {
    if (m_leaving || !m_provider) return;
    m_leaving = true;
    Q_EMIT changed();
    // The lambda captures nothing and takes its pointers as parameters, because a coroutine keeps
    // its parameters in its frame while captures would go with the temporary lambda.
    spawn(
        [](QPointer<VoiceChannelScreenModel> self, QPointer<RtcProvider> provider) -> QCoro::Task<> {
            co_await provider->leaveCall();
            // The page can be destroyed while the call is being left, so its members are touched
            // only after this check.
            if (!self) co_return;
            self->m_leaving = false;
            Q_EMIT self->changed();
            Q_EMIT self->closeRequested();
        }(this, m_provider),
        "leave voice channel");
}

} // namespace vintorra
