#pragma once

#include "domain/services/media/desktop_capturer.h"

#include <memory>

namespace vintorra {

// The desktop capturer of this platform: X11 under Linux, the window list under Windows.
std::unique_ptr<DesktopCapturer> createDesktopCapturer();

// The GStreamer source element that captures the source of that id, as a pipeline description
// ("ximagesrc xid=…"); empty for an id this platform does not know. Ids are read strictly: only
// numbers reach the description.
QString screenCaptureElement(const QString &sourceId);

// A source id's parts: "screen:<n>" or "window:<n>" (decimal or 0x hexadecimal); false otherwise.
bool parseCaptureSourceId(const QString &sourceId, DesktopCaptureSource::Type &type, quint64 &number);

} // namespace vintorra
