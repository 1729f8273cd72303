#pragma once

#include <QString>

namespace vintorra {

// What the password-recovery screen shows for a failure's message: the service's English texts
// translated, the client's own Russian checks unchanged, anything else a generic text.
QString recoveryErrorText(const QString &message);

} // namespace vintorra
