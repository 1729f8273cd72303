#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vintorra {

class ServiceLocator;

// One initialisation step of the start, after the registry is filled and before the root view.
struct StartupStep {
    QString name;
    // Awaited steps finish before the next one begins; the others are only started.
    bool awaited = true;
    // Empty for a step whose feature this client does not have; such a step is skipped.
    std::function<QCoro::Task<>()> run;
};

// The steps in their fixed order: sequence tracker, upload queue, badge preference, file log,
// desktop notifications, updater, appearance, chat settings, push deep links (started, not
// awaited), desktop deep links (with the program's arguments), invite-join flow, then the payload
// of a notification that launched the program.
std::vector<StartupStep> standardStartupSteps(ServiceLocator &locator, const QStringList &arguments);

// Opens the log file (and tees the debug print into it) only when the stored switch
// (`ApiLogger::kFileLoggingSettingKey`) is exactly "true"; a failure is printed and the start goes on.
QCoro::Task<> initFileLogging(ServiceLocator &locator);

// The payload of a notification click that started the program: a join decision publishes its
// event; a message or call waits in the click navigation for the first space load.
void routeLaunchNotification(ServiceLocator &locator);

// Runs the steps in order. A step that fails is logged and the start goes on: each step handles
// its own failures, and nothing may keep the window from opening.
QCoro::Task<> runStartupSteps(std::vector<StartupStep> steps);

// "[AppEnvironment] ENV=production, WS_URL=…, UPDATE_URL=…, SOUNDBOARD_BUNDLED_CDN_BASE=…".
QString environmentLine(const QString &wsUrl, const QString &updateUrl, const QString &soundboardBundledCdnBase);

} // namespace vintorra
