#pragma once

namespace vintorra {

// Hands the long-lived state holders to every view: each is a QML singleton under its class name
// whose object is the registry's, so views and code that uses `getIt` share its state. Holders of
// features that have not landed join the table as they do.
void provideStateHolders();

} // namespace vintorra
