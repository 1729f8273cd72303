#pragma once

#include "data/services/updater/update_installer.h"

namespace vintorra {

// The Windows install step: writes the batch and script-host files into the temporary folder and,
// on restart, starts the script host detached with the client's process id, then ends the client.
// The scripts wait for the client to end, copy the new files and start the new program; when the
// copy fails they start nothing and leave a note that the next start reports.
class ScriptUpdateInstaller final : public UpdateInstaller {
public:
    // `startDetached(program, arguments)` starts a process that outlives the client.
    using StartDetached = std::function<bool(const QString &, const QStringList &)>;
    ScriptUpdateInstaller(UpdateInstallerContext context, StartDetached startDetached);

    void prepare(const QString &newAppFolder) override;
    QCoro::Task<> restart() override;
    std::optional<QString> takePreviousFailure() override;

    const std::optional<QString> &scriptHostPath() const { return m_scriptHostPath; }

private:
    QString nativeTemp() const;

    UpdateInstallerContext m_context;
    StartDetached m_startDetached;
    std::optional<QString> m_scriptHostPath;
};

} // namespace vintorra
