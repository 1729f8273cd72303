/*
 * Converts one entry of webrtcbin's statistics into an SfuStatsReport: the keys are respelled in
 * camel case with their values kept, while the numeric "type" goes through a table and becomes the
 * report's type.
 */
#include "data/infrastructure/media/gst/gst_stats_mapper.h"

#include <QStringList>

namespace vintorra::gstmedia {

QString webrtcStatName(const QString &gstName) {
    // "round-trip-time" becomes "roundTripTime"; an empty name, or one of hyphens alone, has no
    // words and comes back unchanged.
    const QStringList words = gstName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (words.isEmpty()) return gstName;
    QString out = words.first();
    for (qsizetype i = 1; i < words.size(); ++i) out += words[i].left(1).toUpper() + words[i].mid(1);
    return out;
}

QString webrtcStatType(int gstType) {
    // The values of GstWebRTCStatsType, in order from 1.
    static const char *const names[] = {"codec",           "inbound-rtp",    "outbound-rtp", "remote-inbound-rtp",
                                        "remote-outbound-rtp", "csrc",       "peer-connection", "data-channel",
                                        "stream",          "transport",      "candidate-pair", "local-candidate",
                                        "remote-candidate", "certificate"};
    // The table starts at 1, so 3 reads names[2], "outbound-rtp"; 0 and 15 lie outside its 14
    // names.
    if (gstType < 1 || gstType > int(std::size(names))) return QString();
    return QString::fromLatin1(names[gstType - 1]);
}

SfuStatsReport statsReportFrom(const QVariantMap &gstEntry) {
    SfuStatsReport report;
    for (auto it = gstEntry.begin(); it != gstEntry.end(); ++it) {
        if (it.key() == QLatin1StringView("type")) continue;
        report.values.insert(webrtcStatName(it.key()), it.value());
    }
    // An entry without "type" reads as 0 here, which gives an empty type.
    report.type = webrtcStatType(gstEntry.value(QStringLiteral("type")).toInt());
    return report;
}

} // namespace vintorra::gstmedia
