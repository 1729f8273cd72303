#pragma once

#include "presentation/screens/settings/debug_logs_model.h"

#include <qqmlintegration.h>

namespace vintorra {

// The debug-logs screen's model on the registry's storage, clock and file reveal, with the
// platform's well-known folders.
class DebugLogsScreenModel : public vintorra::DebugLogsModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DebugLogsScreenModel(QObject *parent = nullptr);
};

} // namespace vintorra
