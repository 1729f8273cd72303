#pragma once

#include <QString>
#include <QUrl>

namespace vintorra {

// What a message may make this client open or fetch. Message text comes from other people, so
// a link opens only the web (http, https with a host) or a mail address (mailto); anything else
// (file:, javascript:, custom schemes, relative paths) is ignored. Media named by a message are
// fetched only over http(s).
namespace messagelinks {

// The address a tap on a message link opens; an empty QUrl when it must not be opened.
QUrl openableLink(const QString &target);
inline bool isOpenableLink(const QString &target) { return !openableLink(target).isEmpty(); }
bool isFetchableMediaUrl(const QString &address);

} // namespace messagelinks

} // namespace vintorra
