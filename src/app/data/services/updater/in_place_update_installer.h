#pragma once

#include "data/services/updater/update_installer.h"

namespace vintorra {

// The install step where a running program's files may be replaced (Linux): on restart the new
// build's files are copied over the installation folder, and only when every file arrived is the
// program started again and the client ended. A failed copy leaves the client running and throws.
class InPlaceUpdateInstaller final : public UpdateInstaller {
public:
    using StartDetached = std::function<bool(const QString &, const QStringList &)>;
    InPlaceUpdateInstaller(UpdateInstallerContext context, StartDetached startDetached);

    void prepare(const QString &newAppFolder) override;
    QCoro::Task<> restart() override;
    std::optional<QString> takePreviousFailure() override { return std::nullopt; }

private:
    UpdateInstallerContext m_context;
    StartDetached m_startDetached;
    std::optional<QString> m_newAppFolder;
};

} // namespace vintorra
