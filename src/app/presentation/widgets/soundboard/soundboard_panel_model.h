#pragma once

#include "core/utils/clock.h"
#include "presentation/providers/soundboard/soundboard_provider.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

namespace vintorra {

namespace soundboardpanel {

// A remaining wait as the panel's hints write it: whole seconds rounded up, with a Latin "s".
QString formatDuration(Millis remaining);
// The local volume as a whole percentage: 0.8 reads "80%".
QString volumeText(double volume);
// Which body the panel shows for the holder's status: "spinner", "grid", "empty", "error" or
// "unavailable".
QString bodyFor(SoundboardProvider::Status status);
// The call controls' sounds button: shown while a call is attached and the soundboard is not
// switched off, and opening the panel once the catalog has answered.
bool buttonShown(bool attached, SoundboardProvider::Status status);
bool buttonEnabled(bool attached, SoundboardProvider::Status status);

} // namespace soundboardpanel

// What the in-call sounds panel and the call's sounds button read of the soundboard holder. It
// keeps nothing of its own: every property is worked out from the holder when it changes, which
// it does every 250 ms while a cooldown or a busy room counts down.
class SoundboardPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::SoundboardProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool buttonShown READ buttonShown NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool permissionHintShown READ permissionHintShown NOTIFY changed)
    Q_PROPERTY(QString busyHint READ busyHint NOTIFY changed)
    Q_PROPERTY(QString cooldownHint READ cooldownHint NOTIFY changed)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY changed)

public:
    explicit SoundboardPanelModel(QObject *parent = nullptr);

    SoundboardProvider *provider() const { return m_provider; }
    void setProvider(SoundboardProvider *provider);

    bool buttonShown() const;
    bool buttonEnabled() const;
    QString body() const;
    QString errorText() const;
    bool permissionHintShown() const;
    QString busyHint() const;
    QString cooldownHint() const;
    QString volumeText() const;

Q_SIGNALS:
    void providerChanged();
    void changed();

private:
    QPointer<SoundboardProvider> m_provider;
    QMetaObject::Connection m_connection;
};

} // namespace vintorra
