/*
 * Presents a SpacesProvider as a SpaceListSource: reads and commands go straight to the provider,
 * and three of its signals are merged into changed. The only state kept here is m_wasEmpty, which
 * filters the list signal. The provider is held by reference and must outlive the calls made
 * through this object.
 */
#include "presentation/navigation/spaces_provider_list_source.h"

#include "presentation/providers/spaces_provider.h"

namespace vintorra {

SpacesProviderListSource::SpacesProviderListSource(SpacesProvider &spaces) : m_spaces(spaces) {
    m_wasEmpty = m_spaces.spaces().isEmpty();
    connect(&m_spaces, &SpacesProvider::spacesChanged, this, [this] {
        // Only a switch between empty and not empty passes: going from 0 to 1 space emits, 1 to 2
        // stays silent, 1 to 0 emits again.
        if (m_spaces.spaces().isEmpty() == m_wasEmpty) return;
        m_wasEmpty = !m_wasEmpty;
        Q_EMIT changed();
    });
    connect(&m_spaces, &SpacesProvider::selectedSpaceChanged, this, &SpaceListSource::changed);
    connect(&m_spaces, &SpacesProvider::statusChanged, this, &SpaceListSource::changed);
}

int SpacesProviderListSource::spaceCount() const { return m_spaces.count(); }

QStringList SpacesProviderListSource::spaceIds() const {
    QStringList ids;
    for (const Space &space : m_spaces.spaces()) ids.append(space.spaceId);
    return ids;
}

std::optional<QString> SpacesProviderListSource::currentSpaceId() const {
    if (!m_spaces.hasSelectedSpace()) return std::nullopt;
    return m_spaces.selectedSpaceId();
}

bool SpacesProviderListSource::isLoading() const { return m_spaces.isLoading(); }

QString SpacesProviderListSource::errorText() const { return m_spaces.errorText(); }

QCoro::Task<> SpacesProviderListSource::loadSpaces() { return m_spaces.loadSpaces(); }

void SpacesProviderListSource::selectSpace(const QString &spaceId) { m_spaces.selectSpace(spaceId); }

} // namespace vintorra
