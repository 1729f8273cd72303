#pragma once

#include "presentation/providers/sessions_provider.h"

#include <qqmlintegration.h>

namespace vintorra {

// The security screen's own sessions holder, built from the registry's use cases; it lives exactly
// as long as the screen.
class SecurityScreenModel : public vintorra::SessionsProvider {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SecurityScreenModel(QObject *parent = nullptr);
};

} // namespace vintorra
