#pragma once

#include <QUrl>

namespace vintorra::updater {

// What the updater may download from: https only. Plain http is accepted for loopback hosts alone
// (127.0.0.0/8, ::1, "localhost"), which is how a build pointed at the local devservice fetches its
// feed and archive; any other http address, and every other scheme, is refused.
bool isAllowedUpdateUrl(const QUrl &url);

} // namespace vintorra::updater
