#pragma once

#include "domain/entities/rtc_call_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

namespace vintorra {

class RtcProvider;
class VideoEffectsProvider;

namespace mediaswitch {
struct Texts {
    QString title;
    QString message;
    QString confirm;
};
// What the question says for what the user is in now.
Texts textsFor(MediaActivityType activity);
} // namespace mediaswitch

// Before a direct call starts while the user is in a call or a voice channel: whether to ask, and
// what the question says. The call itself leaves the current room first.
class MediaSwitchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether a new call has to leave something first (the question is then asked).
    Q_PROPERTY(bool mustAsk READ mustAsk NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)

public:
    explicit MediaSwitchModel(QObject *parent = nullptr);
    explicit MediaSwitchModel(RtcProvider *provider, QObject *parent = nullptr);

    bool mustAsk() const { return activity().has_value(); }
    QString title() const { return texts().title; }
    QString message() const { return texts().message; }
    QString confirmText() const { return texts().confirm; }

Q_SIGNALS:
    void changed();

private:
    std::optional<MediaActivityType> activity() const;
    mediaswitch::Texts texts() const;

    QPointer<RtcProvider> m_provider;
};

// The camera effects dialog's side: it keeps the effects holder observing from its opening until it
// closes, and opens the system's camera settings where the platform has such a page.
class VideoEffectsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canOpenCameraSettings READ canOpenCameraSettings CONSTANT)

public:
    explicit VideoEffectsSheetModel(QObject *parent = nullptr);
    explicit VideoEffectsSheetModel(VideoEffectsProvider *effects, QObject *parent = nullptr);
    ~VideoEffectsSheetModel() override;

    static bool canOpenCameraSettings();

    // The dialog opened: the holder re-reads the camera's effects.
    Q_INVOKABLE void opened();
    // The dialog closed, in whatever way: the holder stops observing, once per opening.
    Q_INVOKABLE void closed();
    Q_INVOKABLE void openCameraSettings();

private:
    QPointer<VideoEffectsProvider> m_effects;
    bool m_observing = false;
};

} // namespace vintorra
