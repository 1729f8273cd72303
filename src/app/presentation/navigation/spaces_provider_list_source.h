#pragma once

#include "presentation/navigation/space_list_source.h"

namespace vintorra {

class SpacesProvider;

// The start-up gate's and the main screen's view of the spaces state holder.
class SpacesProviderListSource final : public SpaceListSource {
public:
    explicit SpacesProviderListSource(SpacesProvider &spaces);

    QStringList spaceIds() const override;
    int spaceCount() const override;
    std::optional<QString> currentSpaceId() const override;
    bool isLoading() const override;
    QString errorText() const override;
    QCoro::Task<> loadSpaces() override;
    void selectSpace(const QString &spaceId) override;

private:
    SpacesProvider &m_spaces;
    bool m_wasEmpty = true;
};

} // namespace vintorra
