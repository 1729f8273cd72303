#pragma once

#include <QObject>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vintorra {

// A platform facility that reports whether the camera's portrait (background blur) effect, applied
// by the camera or the operating system, is supported and active.
class VideoEffectsService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoEffectsService() override = default;

    virtual QCoro::Task<bool> isPortraitEffectSupported() = 0;
    virtual QCoro::Task<bool> isPortraitEffectActive() = 0;
    virtual QCoro::Task<> startObserving() = 0;
    virtual QCoro::Task<> stopObserving() = 0;

Q_SIGNALS:
    // The active state, whenever it changes.
    void portraitEffectActiveChanged(bool active);
};

// This platform reports no portrait effect: never supported, never active, nothing to observe.
class NoopVideoEffectsService final : public VideoEffectsService {
    Q_OBJECT
public:
    using VideoEffectsService::VideoEffectsService;
    QCoro::Task<bool> isPortraitEffectSupported() override { co_return false; }
    QCoro::Task<bool> isPortraitEffectActive() override { co_return false; }
    QCoro::Task<> startObserving() override { co_return; }
    QCoro::Task<> stopObserving() override { co_return; }
};

inline std::unique_ptr<VideoEffectsService> createVideoEffectsService() {
    return std::make_unique<NoopVideoEffectsService>();
}

} // namespace vintorra
