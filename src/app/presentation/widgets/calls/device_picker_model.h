#pragma once

#include <QPointer>
#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

namespace vintorra {

class RtcProvider;

// The device pickers of a call (microphone, speaker, camera) with the live microphone level. While
// `open` the holder re-enumerates once and polls the microphone level; closing stops the polling,
// however the picker was closed.
class DevicePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::RtcProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    // Each [{deviceId, label, selected}], and the closed control's text.
    Q_PROPERTY(QVariantList microphones READ microphones NOTIFY changed)
    Q_PROPERTY(QVariantList speakers READ speakers NOTIFY changed)
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY changed)
    Q_PROPERTY(QString microphoneLabel READ microphoneLabel NOTIFY changed)
    Q_PROPERTY(QString speakerLabel READ speakerLabel NOTIFY changed)
    Q_PROPERTY(QString cameraLabel READ cameraLabel NOTIFY changed)
    // The bar's displayed level (eased towards the microphone's level each frame) and its colour.
    Q_PROPERTY(double displayLevel READ displayLevel NOTIFY levelChanged)
    Q_PROPERTY(QColor levelColour READ levelColour NOTIFY levelChanged)

public:
    explicit DevicePickerModel(QObject *parent = nullptr);
    ~DevicePickerModel() override;

    RtcProvider *provider() const { return m_provider; }
    void setProvider(RtcProvider *provider);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QVariantList microphones() const;
    QVariantList speakers() const;
    QVariantList cameras() const;
    QString microphoneLabel() const;
    QString speakerLabel() const;
    QString cameraLabel() const;
    double displayLevel() const { return m_displayLevel; }
    QColor levelColour() const;

    Q_INVOKABLE void chooseMicrophone(const QString &deviceId);
    Q_INVOKABLE void chooseSpeaker(const QString &deviceId);
    // One animation frame of the level bar.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void providerChanged();
    void openChanged();
    void changed();
    void levelChanged();

private:
    QPointer<RtcProvider> m_provider;
    QList<QMetaObject::Connection> m_connections;
    bool m_open = false;
    double m_displayLevel = 0;
};

} // namespace vintorra
