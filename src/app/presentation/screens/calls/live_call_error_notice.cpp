#include "presentation/screens/calls/live_call_error_notice.h"

#include "core/utils/clock.h"
#include "presentation/services/snack_bar_service.h"

namespace vintorra {

namespace {
constexpr Millis liveCallErrorShown = 3s;
} // namespace

void LiveCallErrorNotice::follow(const QString &error, bool live) {
    if (error.isEmpty()) m_told.clear();
    if (error.isEmpty() || !live || error == m_told) return;
    m_told = error;
    if (m_notices) m_notices->showMessage(error, liveCallErrorShown);
}

} // namespace vintorra
