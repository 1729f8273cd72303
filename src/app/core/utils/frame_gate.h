#pragma once

#include "core/utils/clock.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>

namespace vintorra {

// A frame of the window at 60 frames a second: lists gather what changes within it into one update.
inline constexpr Millis kListFrame = std::chrono::milliseconds(16);

// Runs a flush at most once per frame on the clock: the first request after a quiet frame runs at the
// end of the event-loop turn (so a burst read in one turn is one flush), later ones when a frame has
// passed since the last flush. The gate belongs to `context`, whose end cancels what is due.
class FrameGate {
public:
    FrameGate(Clock &clock, Millis frame, QObject *context, std::function<void()> flush)
        : m_clock(clock), m_frame(frame), m_context(context), m_flush(std::move(flush)) {}

    void request() {
        if (m_queued || m_timer) return;
        const qint64 now = m_clock.monotonicMs();
        const qint64 since = m_lastMs ? now - *m_lastMs : m_frame.count();
        if (since >= m_frame.count()) {
            m_queued = true;
            QMetaObject::invokeMethod(
                m_context,
                [this] {
                    if (!std::exchange(m_queued, false)) return;
                    run();
                },
                Qt::QueuedConnection);
        } else {
            m_timer = m_clock.startTimer(Millis(m_frame.count() - since), false, m_context, [this] { run(); });
        }
    }

    // The flush ran by other means: what was due is done.
    void flushed() {
        m_queued = false;
        m_timer.reset();
        m_lastMs = m_clock.monotonicMs();
    }

    void cancel() {
        m_queued = false;
        m_timer.reset();
    }

private:
    void run() {
        flushed();
        m_flush();
    }

    Clock &m_clock;
    Millis m_frame;
    QObject *m_context;
    std::function<void()> m_flush;
    bool m_queued = false;
    DeferredTimer m_timer;
    std::optional<qint64> m_lastMs;
};

} // namespace vintorra
