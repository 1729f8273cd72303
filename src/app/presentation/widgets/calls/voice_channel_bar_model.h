#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace vintorra {

class ConversationsProvider;
class RtcProvider;

namespace voicebar {
// Time in a channel: "01:05" under an hour, "1:02:05" from an hour on.
QString elapsedText(Millis elapsed);
} // namespace voicebar

// The bar under the conversation list while the user is in a voice channel or connecting to one,
// or while a call's failure is to be read: the channel, the connection with its link quality and
// time, the head count, and the microphone, camera, devices, open and disconnect buttons. The time
// moves once a second on the clock while connected, and only then.
class VoiceChannelBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString channelId READ channelId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "error", "connecting", "connected", or "" (no status row).
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    // "high", "medium" or "low".
    Q_PROPERTY(QString quality READ quality NOTIFY changed)
    Q_PROPERTY(bool inChannel READ inChannel NOTIFY changed)
    Q_PROPERTY(bool isMicMuted READ isMicMuted NOTIFY changed)
    Q_PROPERTY(bool isCameraPaused READ isCameraPaused NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)

public:
    explicit VoiceChannelBarModel(QObject *parent = nullptr);
    VoiceChannelBarModel(RtcProvider *provider, ConversationsProvider *conversations, Clock *clock, QObject *parent = nullptr);
    ~VoiceChannelBarModel() override;

    bool shown() const;
    QString channelId() const;
    QString title() const;
    QString status() const;
    QString errorText() const;
    QString countText() const;
    QString elapsedText() const { return voicebar::elapsedText(m_elapsed); }
    QString quality() const;
    bool inChannel() const;
    bool isMicMuted() const;
    bool isCameraPaused() const;
    bool leaving() const { return m_leaving; }

    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleCamera();
    // Leaves the channel; a second press while the first runs does nothing.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<RtcProvider> m_provider;
    QPointer<ConversationsProvider> m_conversations;
    Clock *m_clock = nullptr;
    std::unique_ptr<ClockTimer> m_ticker;
    Millis m_elapsed{0};
    bool m_leaving = false;
};

} // namespace vintorra
