#pragma once

#include "core/events/event_bus.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class VideoEffectsService;

// What the call screen and the effects sheet show of the camera's portrait effect. Refreshes
// itself when the camera is switched (VideoInputDeviceChangedEvent); one refresh at a time.
class VideoEffectsProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool portraitSupported READ portraitSupported NOTIFY changed)
    Q_PROPERTY(bool portraitActive READ portraitActive NOTIFY changed)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
public:
    VideoEffectsProvider(EventBus &bus, VideoEffectsService &service, QObject *parent = nullptr);
    ~VideoEffectsProvider() override;

    bool portraitSupported() const { return m_portraitSupported; }
    bool portraitActive() const { return m_portraitActive; }
    bool isRefreshing() const { return m_isRefreshing; }

    // Re-reads support and state; a second call while one runs returns at once. Fails only when the
    // service fails (after `isRefreshing` was cleared and listeners told).
    QCoro::Task<> refresh();
    Q_INVOKABLE void requestRefresh();
    QCoro::Task<> stopObserving();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    VideoEffectsService &m_service;
    Subscription m_cameraChanges;
    QMetaObject::Connection m_activeChanges;
    bool m_portraitSupported = false;
    bool m_portraitActive = false;
    bool m_isRefreshing = false;
    bool m_disposed = false;
};

} // namespace vintorra
