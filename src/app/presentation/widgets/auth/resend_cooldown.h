#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>

#include <memory>

namespace vintorra {

// The wait before a code may be requested again: counts whole seconds down on the Clock.
class ResendCooldown : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    explicit ResendCooldown(Clock &clock, QObject *parent = nullptr) : QObject(parent), m_clock(clock) {}

    void start();
    void reset();
    int remaining() const { return m_remaining; }
    bool active() const { return m_remaining > 0; }
    // "Отправить код повторно", or with the wait "Отправить код повторно (0:07)" (from 0:60 down).
    QString label() const;

Q_SIGNALS:
    void changed();

private:
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    int m_remaining = 0;
};

} // namespace vintorra
