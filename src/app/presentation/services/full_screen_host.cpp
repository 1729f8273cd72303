/*
 * Tracks which full-screen layer is up and passes requests on as signals. show and close only ask;
 * the state is cleared in markClosed.
 */
#include "presentation/services/full_screen_host.h"

#include "presentation/utils/qml_singleton.h"

namespace vintorra {

FullScreenHost::FullScreenHost(QObject *parent) : QObject(parent) {}

FullScreenHost *FullScreenHost::create(QQmlEngine *, QJSEngine *) {
    return qmlSingletonFromRegistry<FullScreenHost>();
}

void FullScreenHost::show(const QUrl &screen, const QVariantMap &properties) {
    if (screen.isEmpty()) return;
    // The same screen shown again with new properties emits showRequested but not shownChanged.
    const bool changed = !m_shown || m_screen != screen;
    m_shown = true;
    m_screen = screen;
    if (changed) Q_EMIT shownChanged();
    Q_EMIT showRequested(screen, properties);
}

void FullScreenHost::close() {
    if (!m_shown) return;
    Q_EMIT closeRequested();
}

QCoro::Task<> FullScreenHost::resetForSignOut() {
    if (m_shown) {
        Q_EMIT closeRequested();
        // A later markClosed for this fade-out then finds nothing shown and emits no second
        // closed.
        markClosed();
    }
    co_return;
}

void FullScreenHost::markClosed() {
    if (!m_shown) return;
    m_shown = false;
    m_screen.clear();
    Q_EMIT shownChanged();
    Q_EMIT closed();
}

} // namespace vintorra
