/*
 * Builds the device name and user-agent texts from the system's platform name and version, and
 * keeps each in a member, where empty means not yet worked out.
 */
#include "platform/device_info_service.h"

#include <QSysInfo>

namespace vintorra {

namespace {
QString platformName() {
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QSysInfo::kernelType();
#endif
}
} // namespace

QString DeviceInfoService::deviceNameFor(const QString &platform, const QString &version) {
    // Without a version no trailing space is left: "linux" and "12" give "linux 12", "linux" and
    // "" give "linux".
    return version.isEmpty() ? platform : platform + QLatin1Char(' ') + version;
}

QString DeviceInfoService::userAgentFor(const QString &platform) {
    return QStringLiteral("Quorvalin/1.0 (%1)").arg(platform);
}

QString DeviceInfoService::getDeviceName() {
    if (m_deviceName.isEmpty()) m_deviceName = deviceNameFor(platformName(), QSysInfo::productVersion());
    return m_deviceName;
}

QString DeviceInfoService::getUserAgent() {
    if (m_userAgent.isEmpty()) m_userAgent = userAgentFor(platformName());
    return m_userAgent;
}

} // namespace vintorra
