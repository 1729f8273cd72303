#pragma once

#include <QString>

namespace vintorra {

// The device description sent with sign-in, registration, restore and token refresh. Each value is
// worked out on first use and kept.
class DeviceInfoService {
public:
    // "windows <version>" on Windows; elsewhere the platform's own name and version.
    QString getDeviceName();
    QString getDeviceType() const { return QStringLiteral("desktop"); }
    // "Quorvalin/1.0 (windows)" on Windows; elsewhere the platform's name in the parentheses.
    QString getUserAgent();

    static QString deviceNameFor(const QString &platform, const QString &version);
    static QString userAgentFor(const QString &platform);

private:
    QString m_deviceName;
    QString m_userAgent;
};

} // namespace vintorra
