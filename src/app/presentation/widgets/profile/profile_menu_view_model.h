#pragma once

#include "presentation/widgets/profile/profile_menu_model.h"

#include <qqmlintegration.h>

namespace vintorra {

// The profile menu's model on the registered AuthPort, the account actions' sign-out and the
// configured support link.
class ProfileMenuViewModel : public vintorra::ProfileMenuModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ProfileMenuViewModel(QObject *parent = nullptr);
};

} // namespace vintorra
