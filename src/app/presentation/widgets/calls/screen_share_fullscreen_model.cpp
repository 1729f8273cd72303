/*
 * Takes the call's first screen share once, at construction, and answers the page's stream and
 * caption from that copy. The rest is the life of the controls: construction and each new pointer
 * position start the countdown, and its end hides them. `changed` is emitted only when the
 * visibility flips, not for each movement.
 */
#include "presentation/widgets/calls/screen_share_fullscreen_model.h"

#include "core/di/service_locator.h"
#include "presentation/providers/calls/rtc_provider.h"
#include "presentation/widgets/calls/screen_share_layout_model.h"

namespace vintorra {

ScreenShareFullscreenModel::ScreenShareFullscreenModel(QObject *parent)
    : ScreenShareFullscreenModel(ServiceLocator::instance().find<RtcProvider>(), ServiceLocator::instance().find<Clock>(),
                                 parent) {}

ScreenShareFullscreenModel::ScreenShareFullscreenModel(RtcProvider *provider, Clock *clock, QObject *parent)
    : QObject(parent), m_provider(provider), m_clock(clock) {
    if (provider) {
        const QList<ScreenShareTileData> shares = buildScreenShareTiles(*provider);
        if (!shares.isEmpty()) m_share = shares.first();
    }
    startHideTimer();
}

ScreenShareFullscreenModel::~ScreenShareFullscreenModel() = default;

QVariant ScreenShareFullscreenModel::stream() const {
    if (!m_share || !m_share->stream) return {};
    return QVariant::fromValue(m_share->stream);
}

QString ScreenShareFullscreenModel::caption() const {
    return m_share ? ScreenShareLayoutModel::captionOf(*m_share) : QString();
}

void ScreenShareFullscreenModel::pointerMoved(QPointF at) {
    // The last position starts out empty and equals no point, so the first report counts even at
    // (0, 0).
    if (m_lastPointer == at) return;
    m_lastPointer = at;
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        Q_EMIT changed();
    }
    startHideTimer();
}

void ScreenShareFullscreenModel::startHideTimer() {
    // Without a clock nothing ever hides the controls: they stay visible as they began.
    if (!m_clock) return;
    if (!m_hideTimer) {
        m_hideTimer = m_clock->createTimer();
        m_hideTimer->setSingleShot(true);
        connect(m_hideTimer.get(), &ClockTimer::timeout, this, [this] {
            if (!m_controlsVisible) return;
            m_controlsVisible = false;
            Q_EMIT changed();
        });
    }
    // Opened at 0 s and moved over at 2 s, the page hides its controls at 5 s.
    m_hideTimer->start(kHideAfter);
}

} // namespace vintorra
