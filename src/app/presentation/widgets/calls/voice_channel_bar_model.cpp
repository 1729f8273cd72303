/*
 * Serves the bar's properties straight from the call provider: apart from the elapsed time, its
 * ticker and the leaving flag, the answers are worked out anew on each read. The provider's
 * callChanged runs refresh(), which starts or drops the ticker and then emits changed, the one
 * notify signal that the properties share. The buttons only pass requests to the provider, so what
 * they alter is seen once its state has moved. Without a provider the bar stays hidden and the
 * buttons do nothing.
 */
#include "presentation/widgets/calls/voice_channel_bar_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "domain/entities/media_quality_level.h"
#include "domain/services/rtc_media_service.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/providers/conversations_provider.h"
#include "presentation/screens/calls/voice_channel_screen_model.h"

#include <algorithm>

namespace vintorra {

namespace voicebar {

// Cuts to whole seconds and takes a negative duration as zero. Hours are neither padded nor turned
// into days: 7384999 ms gives 7384 s, so 2 hours, 123 % 60 = 3 minutes and 4 seconds, "2:03:04".
QString elapsedText(Millis elapsed) {
    const qint64 total = std::max<qint64>(0, elapsed.count() / 1000);
    const qint64 hours = total / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg((total / 60) % 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + u':' + minutesAndSeconds : minutesAndSeconds;
}

} // namespace voicebar

VoiceChannelBarModel::VoiceChannelBarModel(QObject *parent)
    : VoiceChannelBarModel(ServiceLocator::instance().find<RtcProvider>(),
                           ServiceLocator::instance().find<ConversationsProvider>(), ServiceLocator::instance().find<Clock>(),
                           parent) {}

VoiceChannelBarModel::VoiceChannelBarModel(RtcProvider *provider, ConversationsProvider *conversations, Clock *clock,
                                           QObject *parent)
    : QObject(parent), m_provider(provider), m_conversations(conversations), m_clock(clock) {
    if (provider) connect(provider, &RtcProvider::callChanged, this, &VoiceChannelBarModel::refresh);
    // The lists feed only title(), so there is no need to go through refresh() and the ticker.
    if (conversations) connect(conversations, &ConversationsProvider::listsChanged, this, &VoiceChannelBarModel::changed);
    // A call may be running before the bar exists; this picks it up without waiting for the next
    // callChanged.
    refresh();
}

VoiceChannelBarModel::~VoiceChannelBarModel() = default;

void VoiceChannelBarModel::refresh() {
    // Between ticks the time stays at the last tick's, so it moves in whole seconds.
    if (shown() && inChannel()) {
        // callChanged can come many times during one call. Only the first one in the channel makes
        // the ticker, so later ones do not restart its second. Without a clock the time stays at
        // zero.
        if (!m_ticker && m_clock) {
            m_elapsed = m_provider->callDuration();
            m_ticker = m_clock->createTimer();
            connect(m_ticker.get(), &ClockTimer::timeout, this, [this] {
                if (!m_provider) return;
                m_elapsed = m_provider->callDuration();
                Q_EMIT changed();
            });
            m_ticker->start(Millis(1000));
        }
    } else {
        // Dropping the timer ends the ticks, and the zero keeps the last call's time from showing
        // while the next one connects.
        m_ticker.reset();
        m_elapsed = Millis(0);
    }
    Q_EMIT changed();
}

bool VoiceChannelBarModel::shown() const {
    if (!m_provider) return false;
    if (m_provider->currentVoiceChannelConversationId()) return true;
    const RtcCallState &state = m_provider->state();
    // A failure keeps the bar up after the channel is gone, but only when it has a text and a
    // conversation to belong to.
    return state.error && !state.error->isEmpty() && state.conversationId;
}

QString VoiceChannelBarModel::channelId() const {
    if (!m_provider) return {};
    // After a failure there may be no current channel; the state's conversation then names the one
    // that failed.
    return m_provider->currentVoiceChannelConversationId().value_or(m_provider->state().conversationId.value_or(QString()));
}

QString VoiceChannelBarModel::title() const {
    const QString id = channelId();
    if (m_conversations)
        for (const Conversation &channel : m_conversations->voiceChannels())
            if (channel.id == id) return channel.name;
    return QStringLiteral("Голосовой канал");
}

QString VoiceChannelBarModel::status() const {
    if (!shown()) return {};
    // The error comes first, so it wins even if the provider still counts as connecting or
    // connected.
    if (!errorText().isEmpty()) return QStringLiteral("error");
    if (m_provider->isConnectingToVoiceChannel()) return QStringLiteral("connecting");
    if (m_provider->isInVoiceChannel()) return QStringLiteral("connected");
    return {};
}

QString VoiceChannelBarModel::errorText() const { return m_provider ? m_provider->state().error.value_or(QString()) : QString(); }

QString VoiceChannelBarModel::countText() const {
    if (!inChannel() || m_provider->participants().isEmpty()) return {};
    return participantCountText(int(m_provider->participants().size()));
}

QString VoiceChannelBarModel::quality() const {
    if (!m_provider) return QStringLiteral("high");
    return mediaQualityLevelName(m_provider->media().currentQualityLevel());
}

bool VoiceChannelBarModel::inChannel() const { return m_provider && m_provider->isInVoiceChannel(); }
bool VoiceChannelBarModel::isMicMuted() const { return m_provider && m_provider->state().isMicMuted; }
bool VoiceChannelBarModel::isCameraPaused() const { return m_provider && m_provider->state().isCameraPaused; }

void VoiceChannelBarModel::toggleMic() {
    if (inChannel()) m_provider->requestToggleMic();
}

void VoiceChannelBarModel::toggleCamera() {
    if (inChannel()) m_provider->requestToggleCamera();
}

void VoiceChannelBarModel::leave() {
    if (m_leaving || !m_provider) return;
    // Set before the task starts, so a second press returns above.
    m_leaving = true;
    Q_EMIT changed();
    // The pointers go in as parameters, not captures: a coroutine keeps its parameters in its
    // frame, while captures would die with this temporary lambda at the first suspension.
    spawn(
        [](QPointer<VoiceChannelBarModel> self, QPointer<RtcProvider> provider) -> QCoro::Task<> {
            co_await provider->leaveCall();
            // The bar can be destroyed while the provider is leaving.
            if (!self) co_return;
            self->m_leaving = false;
            Q_EMIT self->changed();
        }(this, m_provider),
        "leave voice channel from its bar");
}

} // namespace vintorra
