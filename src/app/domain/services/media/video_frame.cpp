/*
 * Hands the newest decoded frame from the publishing thread to the drawing view through a single
 * slot guarded by one mutex; invalid frames are ignored and not counted.
 */
#include "domain/services/media/video_frame.h"

namespace vintorra {

void VideoFrameSlot::publish(VideoFrame frame) {
    if (!frame.isValid()) return;
    std::optional<VideoFrame> replaced;  // its pixels go back to the decoder after the lock is left
    QMutexLocker lock(&m_mutex);
    ++m_published;
    const bool wasEmpty = !m_pending.has_value();
    // Two publishes before a take give published 2, dropped 1 and one wake-up; take then returns
    // the second frame.
    if (!wasEmpty) ++m_dropped;
    replaced = std::exchange(m_pending, std::move(frame));
    // The callback must not call back into this slot: the mutex is held and not recursive.
    if (wasEmpty && m_wakeup) m_wakeup();
}

std::optional<VideoFrame> VideoFrameSlot::take() {
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_pending, std::nullopt);
}

void VideoFrameSlot::setWakeup(const void *owner, std::function<void()> wakeup) {
    QMutexLocker lock(&m_mutex);
    m_wakeupOwner = owner;
    m_wakeup = std::move(wakeup);
}

void VideoFrameSlot::clearWakeup(const void *owner) {
    QMutexLocker lock(&m_mutex);
    if (m_wakeupOwner != owner) return;
    m_wakeupOwner = nullptr;
    m_wakeup = nullptr;
}

qint64 VideoFrameSlot::published() const {
    QMutexLocker lock(&m_mutex);
    return m_published;
}

qint64 VideoFrameSlot::dropped() const {
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

} // namespace vintorra
