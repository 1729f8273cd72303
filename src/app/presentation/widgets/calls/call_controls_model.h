#pragma once

#include <QPointer>
#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

namespace vintorra {

class RtcProvider;

// The call's controls row over the call state holder: what each button shows for the call's
// status, and what a press asks of the holder. The sounds button is an intent only
// (`soundboardRequested`): the soundboard opens its panel from it, and the button stays hidden
// until something says it listens (`showSoundboardButton`).
class CallControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool showSoundboardButton MEMBER m_showSoundboardButton NOTIFY changed)
    Q_PROPERTY(bool soundboardReady MEMBER m_soundboardReady NOTIFY changed)
    Q_PROPERTY(bool isSoundboardMuted MEMBER m_isSoundboardMuted NOTIFY changed)
    Q_PROPERTY(QString soundboardTooltip MEMBER m_soundboardTooltip NOTIFY changed)
    Q_PROPERTY(bool isVideoEffectActive MEMBER m_isVideoEffectActive NOTIFY changed)
    // The page that shows the bar leaves the call itself (`leaveRequested`), so that it can close
    // once the leave is done; otherwise hang-up leaves through the holder directly.
    Q_PROPERTY(bool leaveByOwner MEMBER m_leaveByOwner NOTIFY changed)
    Q_PROPERTY(bool ringing READ ringing NOTIFY changed)
    // [{control, active, enabled, icon, tooltip}] in drawing order.
    Q_PROPERTY(QVariantList controls READ controls NOTIFY changed)

public:
    explicit CallControlsModel(QObject *parent = nullptr);

    RtcProvider *provider() const { return m_provider; }
    void setProvider(RtcProvider *provider);
    bool ringing() const;
    QVariantList controls() const;

    // A press of the control of that name.
    Q_INVOKABLE void activate(const QString &control);

Q_SIGNALS:
    void providerChanged();
    void changed();
    void soundboardRequested();
    void videoEffectsRequested();
    void screenShareRequested();
    void deviceSettingsRequested();
    void leaveRequested();

private:
    QPointer<RtcProvider> m_provider;
    QMetaObject::Connection m_connection;
    bool m_showSoundboardButton = false;
    bool m_soundboardReady = false;
    bool m_isSoundboardMuted = false;
    QString m_soundboardTooltip;
    bool m_isVideoEffectActive = false;
    bool m_leaveByOwner = false;
};

} // namespace vintorra
