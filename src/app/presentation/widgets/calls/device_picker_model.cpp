/*
 * Backs the device pickers with the call holder's device lists and selection, and animates the
 * microphone bar. Lists and labels are not cached: each getter reads the holder, and `changed`
 * prompts QML to read again. The open flag controls level monitoring, so each start on a holder is
 * paired with a stop on close, on a holder change or on destruction. While open, QML calls tick()
 * each frame to ease the displayed level towards the measured one.
 */
#include "presentation/widgets/calls/device_picker_model.h"

#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/widgets/calls/call_controls_rules.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vintorra {

namespace {

// Turns the items into maps whose keys QML reads by name, so a renamed key must be changed there
// too.
QVariantList pickerItems(const QList<MediaDeviceInfo> &devices, const std::optional<QString> &selected,
                         const QString &placeholder) {
    QVariantList out;
    for (const devicepicker::Item &item : devicepicker::items(devices, selected, placeholder))
        out.append(QVariantMap{{QStringLiteral("deviceId"), item.deviceId},
                               {QStringLiteral("label"), item.label},
                               {QStringLiteral("selected"), item.selected}});
    return out;
}

const QString microphonePlaceholder = QStringLiteral("Микрофон");
const QString speakerPlaceholder = QStringLiteral("Динамик");
const QString cameraPlaceholder = QStringLiteral("Камера");

} // namespace

DevicePickerModel::DevicePickerModel(QObject *parent) : QObject(parent) {}

DevicePickerModel::~DevicePickerModel() {
    // Stops the holder directly instead of through setOpen(), so no signals are emitted during
    // destruction.
    if (m_open && m_provider) m_provider->stopAudioLevelMonitoring();
}

void DevicePickerModel::setProvider(RtcProvider *provider) {
    if (m_provider == provider) return;
    const bool wasOpen = m_open;
    // Closing before the swap makes the old holder stop monitoring; reopening at the end starts it
    // on the new one. An open picker therefore emits openChanged twice. With a null provider it
    // stays marked open, and monitoring begins when a holder is next set.
    setOpen(false);
    for (const auto &c : m_connections) disconnect(c);
    m_connections.clear();
    m_provider = provider;
    if (provider) m_connections.append(connect(provider, &RtcProvider::callChanged, this, &DevicePickerModel::changed));
    Q_EMIT providerChanged();
    Q_EMIT changed();
    setOpen(wasOpen);
}

void DevicePickerModel::setOpen(bool open) {
    if (m_open == open) return;
    // Stored even without a holder, so that setProvider() can later carry the open state over to
    // one.
    m_open = open;
    if (m_provider) {
        if (open) {
            m_provider->requestUpdateAllDevices();
            m_provider->startAudioLevelMonitoring();
        } else {
            m_provider->stopAudioLevelMonitoring();
            // Emptying the bar here makes the next opening rise from 0 instead of showing the last
            // level heard.
            m_displayLevel = 0;
            Q_EMIT levelChanged();
        }
    }
    Q_EMIT openChanged();
}

QVariantList DevicePickerModel::microphones() const {
    if (!m_provider) return {};
    return pickerItems(m_provider->audioInputDevices(), m_provider->state().selectedAudioInputId, microphonePlaceholder);
}
QVariantList DevicePickerModel::speakers() const {
    if (!m_provider) return {};
    return pickerItems(m_provider->audioOutputDevices(), m_provider->state().selectedAudioOutputId, speakerPlaceholder);
}
QVariantList DevicePickerModel::cameras() const {
    if (!m_provider) return {};
    return pickerItems(m_provider->videoInputDevices(), m_provider->state().selectedVideoInputId, cameraPlaceholder);
}
QString DevicePickerModel::microphoneLabel() const {
    if (!m_provider) return microphonePlaceholder;
    return devicepicker::closedLabel(m_provider->audioInputDevices(), m_provider->state().selectedAudioInputId,
                                     microphonePlaceholder);
}
QString DevicePickerModel::speakerLabel() const {
    if (!m_provider) return speakerPlaceholder;
    return devicepicker::closedLabel(m_provider->audioOutputDevices(), m_provider->state().selectedAudioOutputId,
                                     speakerPlaceholder);
}
QString DevicePickerModel::cameraLabel() const {
    if (!m_provider) return cameraPlaceholder;
    return devicepicker::closedLabel(m_provider->videoInputDevices(), m_provider->state().selectedVideoInputId,
                                     cameraPlaceholder);
}

QColor DevicePickerModel::levelColour() const { return audiolevel::levelColour(m_displayLevel); }

// The choice is not stored here: the label and the selected flag come from the holder's state, and
// are read again after its callChanged.
void DevicePickerModel::chooseMicrophone(const QString &deviceId) {
    if (m_provider) m_provider->requestSetAudioInputDevice(deviceId);
}
void DevicePickerModel::chooseSpeaker(const QString &deviceId) {
    if (m_provider) m_provider->requestSetAudioOutputDevice(deviceId);
}

void DevicePickerModel::tick() {
    // Without a holder the target is 0, so the bar falls back to empty over the following frames.
    const double target = m_provider ? std::clamp(m_provider->localAudioLevel(), 0.0, 1.0) : 0.0;
    const double next = audiolevel::nextDisplayLevel(m_displayLevel, target);
    // Steps of at most 0.001 are dropped so that a steady level stops causing redraws. At 0.5 with
    // a target of 0.502 the step is 0.0007, so the bar stays at 0.5.
    if (std::abs(next - m_displayLevel) <= 0.001 && !(next == 0 && m_displayLevel != 0)) return;
    m_displayLevel = next;
    Q_EMIT levelChanged();
}

} // namespace vintorra
