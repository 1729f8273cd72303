/*
 * Mirrors the camera effect state of the service into properties. A refresh asks for support, then
 * for activity, and starts observation if the effect is supported; from then on the service's
 * signal updates the active flag directly. A camera switch starts another refresh. After dispose()
 * both sources are cut and refresh() returns at once.
 */
#include "presentation/providers/video_effects_provider.h"

#include "core/utils/task.h"
#include "domain/events/call_events.h"
#include "domain/services/video_effects_service.h"

#include <QPointer>

namespace vintorra {

VideoEffectsProvider::VideoEffectsProvider(EventBus &bus, VideoEffectsService &service, QObject *parent)
    : QObject(parent), m_service(service) {
    m_activeChanges = connect(&service, &VideoEffectsService::portraitEffectActiveChanged, this, [this](bool active) {
        if (active == m_portraitActive) return;
        m_portraitActive = active;
        Q_EMIT changed();
    });
    m_cameraChanges = bus.on<VideoInputDeviceChangedEvent>(this, [this](const VideoInputDeviceChangedEvent &) {
        requestRefresh();
    });
}

VideoEffectsProvider::~VideoEffectsProvider() = default;

QCoro::Task<> VideoEffectsProvider::refresh() {
    if (m_isRefreshing || m_disposed) co_return;
    // Turns null if the provider is destroyed while the coroutine is suspended, so members are
    // written only after checking it.
    QPointer<VideoEffectsProvider> self(this);
    m_isRefreshing = true;
    Q_EMIT changed();
    try {
        const bool supported = co_await m_service.isPortraitEffectSupported();
        // Without support the activity query is skipped and the flag falls to false.
        const bool active = supported ? co_await m_service.isPortraitEffectActive() : false;
        if (!self) co_return;
        bool anyChanged = false;
        if (supported != m_portraitSupported) {
            m_portraitSupported = supported;
            anyChanged = true;
        }
        if (active != m_portraitActive) {
            m_portraitActive = active;
            anyChanged = true;
        }
        if (supported) co_await m_service.startObserving();
        if (!self) co_return;
        if (anyChanged) Q_EMIT changed();
    } catch (...) {
        // The flag must be cleared before rethrowing; left set, it would make the guard at the top
        // turn away later refreshes.
        if (self) {
            m_isRefreshing = false;
            Q_EMIT changed();
        }
        throw;
    }
    m_isRefreshing = false;
    Q_EMIT changed();
}

void VideoEffectsProvider::requestRefresh() { spawn(refresh(), "VideoEffectsProvider.refresh"); }

QCoro::Task<> VideoEffectsProvider::stopObserving() { co_await m_service.stopObserving(); }

void VideoEffectsProvider::dispose() {
    if (m_disposed) return;
    // Set first, so a refresh requested from here on does nothing.
    m_disposed = true;
    m_cameraChanges.cancel();
    disconnect(m_activeChanges);
    spawn(m_service.stopObserving(), "VideoEffectsProvider.dispose");
}

} // namespace vintorra
