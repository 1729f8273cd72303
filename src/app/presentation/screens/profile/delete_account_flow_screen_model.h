#pragma once

#include "presentation/screens/profile/delete_account_flow_model.h"

#include <qqmlintegration.h>

namespace vintorra {

// The deletion flow on the registered AccountSessionActions.
class DeleteAccountFlowScreenModel : public vintorra::DeleteAccountFlowModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DeleteAccountFlowScreenModel(QObject *parent = nullptr);
};

} // namespace vintorra
