/*
 * Supplies the shared list state, the admission rule for entries and the sign-out reset of the
 * integration holders.
 */
#include "presentation/providers/integrations/integration_state_provider.h"

#include "presentation/utils/integration_list_state.h"

namespace vintorra {

IntegrationStateProvider::IntegrationStateProvider(QObject *parent) : QObject(parent) {}

QString IntegrationStateProvider::listState() const { return integrationlist::stateOf(m_loading, hasError(), hasEntries()); }

bool IntegrationStateProvider::admits(const QString &id, const QString &spaceId) const {
    return m_currentSpaceId == spaceId && !m_deleted.contains(id);
}

QCoro::Task<> IntegrationStateProvider::resetForSignOut() {
    // Makes runLoad and runChange drop answers still on their way. They then leave the flags
    // alone, so the flags are reset here.
    ++m_session;
    clearEntries();
    m_loading = false;
    m_submitting = false;
    m_testing = false;
    m_error.reset();
    m_currentSpaceId.reset();
    m_deleted.clear();
    notify();
    co_return;
}

} // namespace vintorra
