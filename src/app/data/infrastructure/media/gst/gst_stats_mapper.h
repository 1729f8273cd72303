#pragma once

#include "data/infrastructure/media/sfu_client.h"

#include <QString>
#include <QVariantMap>

namespace vintorra::gstmedia {

// webrtcbin reports statistics with GStreamer's names ("packets-sent", type as an enum); the media
// engine reads them under the WebRTC standard's names ("packetsSent", "outbound-rtp").
QString webrtcStatName(const QString &gstName);
// "codec", "inbound-rtp", "outbound-rtp", "remote-inbound-rtp", "remote-outbound-rtp", "csrc",
// "peer-connection", "data-channel", "stream", "transport", "candidate-pair", "local-candidate",
// "remote-candidate", "certificate"; empty for an unknown value.
QString webrtcStatType(int gstType);
// One report from one entry of webrtcbin's statistics.
SfuStatsReport statsReportFrom(const QVariantMap &gstEntry);

} // namespace vintorra::gstmedia
