#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vintorra::sdp {

// The parts of an SDP text the SFU protocol reads and writes, in the shape of the usual JavaScript
// SDP object (sdp-transform), so the two can be compared field by field. Lines this model does not
// know are skipped when reading.

struct Rtp {
    int payload = 0;
    QString codec;
    int rate = 0;
    std::optional<int> encoding;  // channels
};
struct Fmtp {
    int payload = 0;
    QString config;
};
struct RtcpFb {
    QString payload;  // a payload type or "*"
    QString type;
    std::optional<QString> subtype;
};
struct Ext {
    int value = 0;
    std::optional<QString> direction;
    QString uri;
};
struct Fingerprint {
    QString type;
    QString hash;
};
struct Msid {
    QString id;
    QString appdata;
};
struct Candidate {
    QString foundation;
    int component = 1;
    QString transport;
    qint64 priority = 0;
    QString ip;
    int port = 0;
    QString type;
    std::optional<QString> tcptype;
};
struct Ssrc {
    qint64 id = 0;
    QString attribute;
    std::optional<QString> value;
};
struct SsrcGroup {
    QString semantics;
    QString ssrcs;
};
struct Group {
    QString type;
    QString mids;
};

struct Media {
    QString type;
    int port = 0;
    QString protocol;
    QString payloads;
    std::optional<QString> connectionIp;
    int connectionVersion = 4;
    QList<Rtp> rtp;
    QList<Fmtp> fmtp;
    QList<RtcpFb> rtcpFb;
    QList<Ext> ext;
    bool extmapAllowMixed = false;
    std::optional<QString> setup;
    std::optional<QString> mid;
    QList<Msid> msid;
    std::optional<QString> direction;
    std::optional<QString> iceUfrag;
    std::optional<QString> icePwd;
    std::optional<Fingerprint> fingerprint;
    QList<Candidate> candidates;
    bool endOfCandidates = false;
    std::optional<QString> iceOptions;
    QList<Ssrc> ssrcs;
    QList<SsrcGroup> ssrcGroups;
    bool rtcpMux = false;
    bool rtcpRsize = false;
};

struct Session {
    QString originUsername = QStringLiteral("-");
    QString originSessionId = QStringLiteral("0");
    qint64 originSessionVersion = 0;
    QString originAddress = QStringLiteral("0.0.0.0");
    int originIpVer = 4;
    QString name = QStringLiteral("-");
    bool extmapAllowMixed = false;
    std::optional<QString> setup;
    bool icelite = false;
    std::optional<Fingerprint> fingerprint;
    std::optional<QString> iceOptions;
    std::optional<std::pair<QString, QString>> msidSemantic;
    QList<Group> groups;
    QList<Media> media;
};

// Reads an SDP text; fails (std::invalid_argument) only for a text without "v=" or a broken m= line.
Session parse(const QString &text);
// Writes the lines in the order the JavaScript SDP writer uses, CRLF after each.
QString write(const Session &session);

// "a=b;c=d" → pairs in order (values kept as text).
QList<std::pair<QString, QString>> parseParams(const QString &config);

} // namespace vintorra::sdp
