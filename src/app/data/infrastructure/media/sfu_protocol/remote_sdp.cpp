/*
 * Builds and edits the SDP text that stands for the SFU's side of a connection, from its ICE and
 * DTLS parameters plus RTP parameters as JSON. send() turns a local offer section into the
 * matching answer section, and receive() creates an offer section for an incoming track; both
 * start from baseMedia() and end in addSection() or replaceSection(). Sections live twice, in
 * m_sections and in m_session.media, at the same index, so an edit to the first must be copied to
 * the second. m_midToIndex maps a mid to that index, and getSdp() serialises m_session alone.
 */
#include "data/infrastructure/media/sfu_protocol/remote_sdp.h"

#include "data/infrastructure/media/sfu_protocol/ortc.h"

#include <QRegularExpression>

namespace vintorra::sfu {

namespace {

// Takes the part after the slash, keeping its case: "audio/opus" gives "opus". The prefix matches
// in any case; a kind other than audio or video, or an empty subtype, throws.
QString codecName(const QJsonObject &codec) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(audio|video)/(.+)"), QRegularExpression::CaseInsensitiveOption)
                                              .match(codec.value(QLatin1StringView("mimeType")).toString());
    if (!match.hasMatch()) throw ProtocolError(QStringLiteral("invalid codec.mimeType"));
    return match.captured(2);
}

// Joins the pairs in list order, e.g. "minptime=10;useinbandfec=1". An empty list gives an empty
// string, which addCodecLines() takes as "no fmtp line".
QString configOf(const QList<std::pair<QString, QJsonValue>> &parameters) {
    QStringList parts;
    for (const auto &[key, value] : parameters) parts << key + QLatin1Char('=') + paramText(value);
    return parts.join(QLatin1Char(';'));
}

// QJsonObject iterates in key order, so that is the starting order of the fmtp text. A list is
// used from here on so that parameters added later stay at the end instead of being sorted in.
QList<std::pair<QString, QJsonValue>> orderedParameters(const QJsonObject &parameters) {
    QList<std::pair<QString, QJsonValue>> out;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) out.append({it.key(), it.value()});
    return out;
}

// Overwrites an existing key in its place and appends a new one. With minptime, useinbandfec in
// the list, setting useinbandfec keeps the order, while setting stereo puts it last.
void setParameter(QList<std::pair<QString, QJsonValue>> &parameters, const QString &key, const QJsonValue &value) {
    for (auto &[k, v] : parameters)
        if (k == key) {
            v = value;
            return;
        }
    parameters.append({key, value});
}

// Adds the rtpmap, fmtp and rtcp-fb entries of one codec, tied together by its payload type. The
// config and feedback come as arguments rather than from the codec because send() may have changed
// them.
void addCodecLines(sdp::Media &media, const QJsonObject &codec, const QString &config, const QJsonArray &feedback) {
    const int pt = codec.value(QLatin1StringView("payloadType")).toInt();
    sdp::Rtp rtp{pt, codecName(codec), codec.value(QLatin1StringView("clockRate")).toInt(), std::nullopt};
    // The channel count is written for two or more channels; a missing one reads as 0 and is left
    // out like mono.
    if (codec.value(QLatin1StringView("channels")).toInt() > 1) rtp.encoding = codec.value(QLatin1StringView("channels")).toInt();
    media.rtp.append(rtp);
    if (!config.isEmpty()) media.fmtp.append(sdp::Fmtp{pt, config});
    for (const QJsonValue &value : feedback) {
        const QJsonObject fb = value.toObject();
        // An undefined parameter becomes nullopt, so a bare "nack" stays distinct from one with a
        // parameter such as "nack pli".
        const QJsonValue parameter = fb.value(QLatin1StringView("parameter"));
        media.rtcpFb.append(sdp::RtcpFb{QString::number(pt), fb.value(QLatin1StringView("type")).toString(),
                                        parameter.isUndefined() ? std::nullopt : std::optional<QString>(parameter.toString())});
    }
}

// The m-line's format list, in codec order: payload types 100 and 101 give "100 101". SDP reads
// this order as preference.
QString payloadsOf(const QJsonArray &codecs) {
    QStringList pts;
    for (const QJsonValue &c : codecs) pts << QString::number(c.toObject().value(QLatin1StringView("payloadType")).toInt());
    return pts.join(QLatin1Char(' '));
}

} // namespace

// Sets the session-level fields; there are no media sections until send() or receive() adds one.
// The JSON parameters are kept because baseMedia() and setDtlsRole() read them again for new
// sections.
RemoteSdp::RemoteSdp(QJsonObject iceParameters, QJsonArray iceCandidates, QJsonObject dtlsParameters)
    : m_iceParameters(std::move(iceParameters)), m_iceCandidates(std::move(iceCandidates)), m_dtlsParameters(std::move(dtlsParameters)) {
    m_session.originUsername = QStringLiteral("mediasoup-client-v3.18.7");
    m_session.originSessionId = QStringLiteral("10000");
    m_session.originSessionVersion = 0;
    m_session.iceOptions = QStringLiteral("ice2");
    if (m_iceParameters.value(QLatin1StringView("iceLite")).toBool()) m_session.icelite = true;
    m_session.msidSemantic = std::make_pair(QStringLiteral("WMS"), QStringLiteral("*"));
    // With several fingerprints the last one in the array is used; with none the session has no
    // fingerprint.
    const QJsonArray fingerprints = m_dtlsParameters.value(QLatin1StringView("fingerprints")).toArray();
    if (!fingerprints.isEmpty()) {
        const QJsonObject last = fingerprints.last().toObject();
        m_session.fingerprint = sdp::Fingerprint{last.value(QLatin1StringView("algorithm")).toString(),
                                                 last.value(QLatin1StringView("value")).toString()};
    }
    // This group must exist before any section is added, since regenerateBundleMids() writes to
    // groups[0].
    m_session.groups = {sdp::Group{QStringLiteral("BUNDLE"), QString()}};
}

// The transport part shared by new sections of both directions: ICE credentials, candidates and
// ICE options. The caller fills in mid, type, port, codecs and the DTLS setup.
sdp::Media RemoteSdp::baseMedia() const {
    sdp::Media media;
    media.iceUfrag = m_iceParameters.value(QLatin1StringView("usernameFragment")).toString();
    media.icePwd = m_iceParameters.value(QLatin1StringView("password")).toString();
    for (const QJsonValue &value : m_iceCandidates) {
        const QJsonObject c = value.toObject();
        sdp::Candidate candidate;
        candidate.foundation = c.value(QLatin1StringView("foundation")).toString();
        // Component 1 is RTP; RTCP needs no candidates of its own because both kinds of section
        // set rtcpMux.
        candidate.component = 1;
        // "address" wins when the key is present; "ip" is the fallback for candidates that lack
        // it.
        candidate.ip = c.contains(QLatin1StringView("address")) ? c.value(QLatin1StringView("address")).toString()
                                                                : c.value(QLatin1StringView("ip")).toString();
        candidate.port = c.value(QLatin1StringView("port")).toInt();
        candidate.priority = c.value(QLatin1StringView("priority")).toInteger();
        candidate.transport = c.value(QLatin1StringView("protocol")).toString();
        candidate.type = c.value(QLatin1StringView("type")).toString();
        if (c.value(QLatin1StringView("tcpType")).isString()) candidate.tcptype = c.value(QLatin1StringView("tcpType")).toString();
        media.candidates.append(candidate);
    }
    media.endOfCandidates = true;
    media.iceOptions = QStringLiteral("renomination");
    return media;
}

// An offer section is actpass whatever the stored role, leaving the choice to the answerer. In an
// answer, "client" means the remote side starts the handshake (active) and "server" that it waits
// (passive). A missing or unknown role leaves setup as it was.
void RemoteSdp::setDtlsRole(sdp::Media &media, bool isOffer) const {
    if (isOffer) {
        media.setup = QStringLiteral("actpass");
        return;
    }
    const QString role = m_dtlsParameters.value(QLatin1StringView("role")).toString();
    if (role == QLatin1StringView("client")) media.setup = QStringLiteral("active");
    else if (role == QLatin1StringView("server")) media.setup = QStringLiteral("passive");
    else if (role == QLatin1StringView("auto")) media.setup = QStringLiteral("actpass");
}

// Stores the role first, so that both the existing sections, rewritten here, and those created
// later follow it. Offer sections still come out as actpass.
void RemoteSdp::updateDtlsRole(const QString &role) {
    m_dtlsParameters.insert(QStringLiteral("role"), role);
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        setDtlsRole(m_sections[i].media, m_sections[i].isOffer);
        m_session.media[i] = m_sections[i].media;
    }
}

// Finds the slot for the next sent section: the first closed one, with its mid to hand to send()
// as reuseMid, or else a new slot at the end. With three sections of which the second is closed,
// the result is index 1 and that section's mid. Nothing is reserved by the call.
std::pair<int, std::optional<QString>> RemoteSdp::nextMediaSectionIdx() const {
    for (int i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].closed()) return {i, m_sections[i].media.mid};
    return {int(m_sections.size()), std::nullopt};
}

// Builds the answer to one offered section. offerRtpParameters is both input and output: codec
// options that describe the sender are written back into its codecs, while answerRtpParameters
// supplies what goes into the SDP.
void RemoteSdp::send(const sdp::Media &offerMedia, const std::optional<QString> &reuseMid, QJsonObject &offerRtpParameters,
                     const QJsonObject &answerRtpParameters, const QJsonObject &codecOptions) {
    Section section{baseMedia(), false};
    sdp::Media &m = section.media;
    setDtlsRole(m, false);
    // A mid is always set, if only an empty one, because the mid is dereferenced below and in the
    // section helpers.
    m.mid = offerMedia.mid.value_or(QString());
    m.type = offerMedia.type;
    m.protocol = offerMedia.protocol;
    m.connectionIp = QStringLiteral("127.0.0.1");
    m.connectionVersion = 4;
    // A placeholder like the connection address, as the real endpoints are in the candidates. It
    // must not be 0, which in SDP marks a rejected section.
    m.port = 7;
    m.direction = QStringLiteral("recvonly");
    // A working copy, stored back into offerRtpParameters after the loop.
    QJsonArray offerCodecs = offerRtpParameters.value(QLatin1StringView("codecs")).toArray();
    const QJsonArray answerCodecs = answerRtpParameters.value(QLatin1StringView("codecs")).toArray();
    for (const QJsonValue &value : answerCodecs) {
        const QJsonObject codec = value.toObject();
        QList<std::pair<QString, QJsonValue>> parameters = orderedParameters(codec.value(QLatin1StringView("parameters")).toObject());
        QJsonArray feedback = codec.value(QLatin1StringView("rtcpFeedback")).toArray();
        // With no options at all the codec passes through unchanged, including its plain NACK
        // feedback, which the Opus branch below would otherwise drop.
        if (!codecOptions.isEmpty()) {
            // Pairs the answer codec with the offered one by payload type. If none matches, the
            // options still shape the answer but nothing is written to the offer.
            qsizetype offerIndex = -1;
            for (qsizetype i = 0; i < offerCodecs.size(); ++i)
                if (offerCodecs[i].toObject().value(QLatin1StringView("payloadType")) == codec.value(QLatin1StringView("payloadType")))
                    offerIndex = i;
            QJsonObject offerCodec = offerIndex >= 0 ? offerCodecs[offerIndex].toObject() : QJsonObject();
            QJsonObject offerParameters = offerCodec.value(QLatin1StringView("parameters")).toObject();
            const QString mime = codec.value(QLatin1StringView("mimeType")).toString().toLower();
            if (mime == QLatin1StringView("audio/opus") || mime == QLatin1StringView("audio/multiopus")) {
                // An absent option reads as undefined and leaves the parameter alone, which
                // differs from an explicit false: that writes 0.
                auto option = [&](const char *name) { return codecOptions.value(QLatin1StringView(name)); };
                auto flagValue = [](const QJsonValue &v) { return QJsonValue(v.toVariant().toBool() ? 1 : 0); };
                if (!option("opusStereo").isUndefined()) {
                    // The same option has two names: the sender announces "sprop-stereo" and the
                    // receiver's side asks for "stereo". With opusStereo true, the offer gets
                    // sprop-stereo 1 and the answer stereo=1.
                    offerParameters.insert(QStringLiteral("sprop-stereo"), flagValue(option("opusStereo")));
                    setParameter(parameters, QStringLiteral("stereo"), flagValue(option("opusStereo")));
                }
                if (!option("opusFec").isUndefined()) {
                    offerParameters.insert(QStringLiteral("useinbandfec"), flagValue(option("opusFec")));
                    setParameter(parameters, QStringLiteral("useinbandfec"), flagValue(option("opusFec")));
                }
                if (!option("opusDtx").isUndefined()) {
                    offerParameters.insert(QStringLiteral("usedtx"), flagValue(option("opusDtx")));
                    setParameter(parameters, QStringLiteral("usedtx"), flagValue(option("opusDtx")));
                }
                // This limit and the average bitrate below go into the answer alone, as they are
                // the receiver's instructions to the encoder; the producer's parameters don't
                // carry them.
                if (!option("opusMaxPlaybackRate").isUndefined())
                    setParameter(parameters, QStringLiteral("maxplaybackrate"), option("opusMaxPlaybackRate"));
                if (!option("opusMaxAverageBitrate").isUndefined())
                    setParameter(parameters, QStringLiteral("maxaveragebitrate"), option("opusMaxAverageBitrate"));
                if (!option("opusPtime").isUndefined()) {
                    offerParameters.insert(QStringLiteral("ptime"), option("opusPtime"));
                    setParameter(parameters, QStringLiteral("ptime"), option("opusPtime"));
                }
                // An absent opusNack counts as false, so passing any other option, such as opusDtx
                // alone, also removes plain NACK from both sides.
                if (!option("opusNack").toBool()) {
                    auto withoutPlainNack = [](const QJsonArray &list) {
                        QJsonArray kept;
                        for (const QJsonValue &fb : list) {
                            const QJsonObject o = fb.toObject();
                            // Drops "nack" without a parameter and keeps the rest, including
                            // "nack" with one, such as "nack pli".
                            if (o.value(QLatin1StringView("type")).toString() != QLatin1StringView("nack") ||
                                !o.value(QLatin1StringView("parameter")).toString().isEmpty())
                                kept.append(fb);
                        }
                        return kept;
                    };
                    offerCodec.insert(QStringLiteral("rtcpFeedback"), withoutPlainNack(offerCodec.value(QLatin1StringView("rtcpFeedback")).toArray()));
                    feedback = withoutPlainNack(feedback);
                }
            } else if (mime == QLatin1StringView("video/vp8") || mime == QLatin1StringView("video/vp9") ||
                       mime == QLatin1StringView("video/h264") || mime == QLatin1StringView("video/h265") ||
                       mime == QLatin1StringView("video/av1")) {
                // The x-google values steer the local encoder through the answer's fmtp;
                // offerParameters is not touched.
                if (codecOptions.contains(QLatin1StringView("videoGoogleStartBitrate")))
                    setParameter(parameters, QStringLiteral("x-google-start-bitrate"), codecOptions.value(QLatin1StringView("videoGoogleStartBitrate")));
                if (codecOptions.contains(QLatin1StringView("videoGoogleMaxBitrate")))
                    setParameter(parameters, QStringLiteral("x-google-max-bitrate"), codecOptions.value(QLatin1StringView("videoGoogleMaxBitrate")));
                if (codecOptions.contains(QLatin1StringView("videoGoogleMinBitrate")))
                    setParameter(parameters, QStringLiteral("x-google-min-bitrate"), codecOptions.value(QLatin1StringView("videoGoogleMinBitrate")));
            }
            // JSON values are copies, so the changed parameters and codec have to be put back into
            // the array explicitly.
            if (offerIndex >= 0) {
                offerCodec.insert(QStringLiteral("parameters"), offerParameters);
                offerCodecs[offerIndex] = offerCodec;
            }
        }
        addCodecLines(m, codec, configOf(parameters), feedback);
    }
    offerRtpParameters.insert(QStringLiteral("codecs"), offerCodecs);
    m.payloads = payloadsOf(answerCodecs);
    // Must run after the codec loop, which fills m.rtp. Names are lowered because codecName()
    // keeps the case of the MIME type.
    bool hasDependencyCodec = false;
    for (const sdp::Rtp &rtp : m.rtp)
        hasDependencyCodec = hasDependencyCodec || rtp.codec.toLower() == QLatin1StringView("av1") || rtp.codec.toLower() == QLatin1StringView("h264");
    // Keeps the extensions whose URI the offer also has, since an answer may not add new ones. The
    // id comes from the answer parameters.
    for (const QJsonValue &value : answerRtpParameters.value(QLatin1StringView("headerExtensions")).toArray()) {
        const QJsonObject ext = value.toObject();
        const QString uri = ext.value(QLatin1StringView("uri")).toString();
        bool offered = false;
        for (const sdp::Ext &local : offerMedia.ext) offered = offered || local.uri == uri;
        if (!offered) continue;
        // The dependency descriptor is left out unless AV1 or H264 is among the answer's codecs.
        if (!hasDependencyCodec && uri == QLatin1StringView("https://aomediacodec.github.io/av1-rtp-spec/#dependency-descriptor-rtp-header-extension"))
            continue;
        m.ext.append(sdp::Ext{ext.value(QLatin1StringView("id")).toInt(), std::nullopt, uri});
    }
    if (offerMedia.extmapAllowMixed) m.extmapAllowMixed = true;
    m.rtcpMux = true;
    m.rtcpRsize = true;
    // Three cases: take over a closed slot, append a mid not seen before, or overwrite the section
    // in place when the same mid is negotiated again.
    if (reuseMid) replaceSection(section, reuseMid);
    else if (!m_midToIndex.contains(*m.mid)) addSection(section);
    else replaceSection(section, std::nullopt);
}

// Builds an offer section for a track the SFU sends. Unlike send(), it takes the RTP parameters as
// given, without options or filtering, and picks a free slot by itself.
void RemoteSdp::receive(const QString &mid, const QString &kind, const QJsonObject &offerRtpParameters, const QString &streamId,
                        const QString &trackId) {
    m_session.extmapAllowMixed = true;
    Section section{baseMedia(), true};
    sdp::Media &m = section.media;
    setDtlsRole(m, true);
    m.mid = mid;
    m.type = kind;
    m.connectionIp = QStringLiteral("127.0.0.1");
    m.connectionVersion = 4;
    m.protocol = QStringLiteral("UDP/TLS/RTP/SAVPF");
    m.port = 7;
    m.extmapAllowMixed = true;
    m.direction = QStringLiteral("sendonly");
    // The stream and track ids travel in the msid, which the receiving peer connection reads to
    // label the track.
    m.msid = {sdp::Msid{streamId, trackId}};
    const QJsonArray codecs = offerRtpParameters.value(QLatin1StringView("codecs")).toArray();
    for (const QJsonValue &value : codecs) {
        const QJsonObject codec = value.toObject();
        addCodecLines(m, codec, configOf(orderedParameters(codec.value(QLatin1StringView("parameters")).toObject())),
                      codec.value(QLatin1StringView("rtcpFeedback")).toArray());
    }
    m.payloads = payloadsOf(codecs);
    for (const QJsonValue &value : offerRtpParameters.value(QLatin1StringView("headerExtensions")).toArray()) {
        const QJsonObject ext = value.toObject();
        m.ext.append(sdp::Ext{ext.value(QLatin1StringView("id")).toInt(), std::nullopt, ext.value(QLatin1StringView("uri")).toString()});
    }
    m.rtcpMux = true;
    m.rtcpRsize = true;
    // One encoding is described: the first. A missing SSRC reads as 0 and its lines are skipped
    // below.
    const QJsonObject encoding = offerRtpParameters.value(QLatin1StringView("encodings")).toArray().first().toObject();
    const qint64 ssrc = encoding.value(QLatin1StringView("ssrc")).toInteger();
    const qint64 rtxSsrc = encoding.value(QLatin1StringView("rtx")).toObject().value(QLatin1StringView("ssrc")).toInteger();
    const QString cname = offerRtpParameters.value(QLatin1StringView("rtcp")).toObject().value(QLatin1StringView("cname")).toString();
    if (ssrc && !cname.isEmpty()) m.ssrcs.append(sdp::Ssrc{ssrc, QStringLiteral("cname"), cname});
    if (rtxSsrc) {
        if (!cname.isEmpty()) m.ssrcs.append(sdp::Ssrc{rtxSsrc, QStringLiteral("cname"), cname});
        // The FID group ties the retransmission stream to its media stream, media SSRC first: 1111
        // and 2222 give "1111 2222".
        if (ssrc) m.ssrcGroups.append(sdp::SsrcGroup{QStringLiteral("FID"), QStringLiteral("%1 %2").arg(ssrc).arg(rtxSsrc)});
    }
    // SDP m-lines can't be removed between negotiations, so a closed slot is refilled before the
    // list grows. Return at once after replacing, since that overwrites the element "old" refers
    // to.
    for (const Section &old : m_sections)
        if (old.closed()) {
            replaceSection(section, old.media.mid);
            return;
        }
    addSection(section);
}

// Stops the media but leaves port, codecs and transport in place, so the section stays in the
// BUNDLE group and can be resumed. Throws for an unknown mid.
void RemoteSdp::pauseMediaSection(const QString &mid) {
    const int idx = m_midToIndex.value(mid, -1);
    if (idx < 0) throw ProtocolError(QStringLiteral("no media section found with mid '%1'").arg(mid));
    m_sections[idx].media.direction = QStringLiteral("inactive");
    m_session.media[idx] = m_sections[idx].media;
}

void RemoteSdp::resumeReceivingMediaSection(const QString &mid) {
    const int idx = m_midToIndex.value(mid, -1);
    if (idx < 0) throw ProtocolError(QStringLiteral("no media section found with mid '%1'").arg(mid));
    // Directions are from the SFU's side: it sends in sections it offered and receives in those it
    // answered.
    m_sections[idx].media.direction = m_sections[idx].isOffer ? QStringLiteral("sendonly") : QStringLiteral("recvonly");
    m_session.media[idx] = m_sections[idx].media;
}

// Returns true when the section was really closed and false when it was merely paused. Throws for
// an unknown mid.
bool RemoteSdp::closeMediaSection(const QString &mid) {
    const int idx = m_midToIndex.value(mid, -1);
    if (idx < 0) throw ProtocolError(QStringLiteral("no media section found with mid '%1'").arg(mid));
    // The bundled transport hangs on the first section, so closing it would affect the others too.
    // It is set inactive instead and keeps its slot and its place in the group.
    if (mid == m_firstMid) {
        pauseMediaSection(mid);
        return false;
    }
    sdp::Media &m = m_sections[idx].media;
    m.direction = QStringLiteral("inactive");
    // Port 0 marks the m-line as rejected while it keeps its position. The mid and its index entry
    // stay, so that replaceSection() can find the slot when it is reused.
    m.port = 0;
    m.candidates.clear();
    m.endOfCandidates = false;
    m.iceUfrag.reset();
    m.icePwd.reset();
    m.iceOptions.reset();
    m.rtp.clear();
    m.fmtp.clear();
    m.rtcpFb.clear();
    m.ssrcs.clear();
    m.ssrcGroups.clear();
    m.extmapAllowMixed = false;
    m_session.media[idx] = m;
    // Needed after the port change, so that the closed mid leaves the BUNDLE group.
    regenerateBundleMids();
    return true;
}

// Not a plain getter: each call raises the session version, so two calls give different texts. The
// first one has version 1.
QString RemoteSdp::getSdp() {
    ++m_session.originSessionVersion;
    return sdp::write(m_session);
}

// Needs a section with a mid. The first one ever added sets m_firstMid, which closeMediaSection()
// protects. The group is rebuilt last because it reads m_sections.
void RemoteSdp::addSection(Section section) {
    if (!m_firstMid) m_firstMid = section.media.mid;
    m_sections.append(section);
    m_midToIndex.insert(*section.media.mid, int(m_sections.size()) - 1);
    m_session.media.append(section.media);
    regenerateBundleMids();
}

// With reuseMid the slot changes its mid, so index and BUNDLE group are updated as well; without
// it the section's own mid must already be known. Either way the position stays, and an unknown
// mid throws before anything changes.
void RemoteSdp::replaceSection(Section section, const std::optional<QString> &reuseMid) {
    if (reuseMid) {
        const int idx = m_midToIndex.value(*reuseMid, -1);
        if (idx < 0) throw ProtocolError(QStringLiteral("no media section found for reuseMid '%1'").arg(*reuseMid));
        // Must come before the assignment below, which overwrites the old mid; afterwards the
        // stale index entry could no longer be found. reuseMid may refer to that same stored mid,
        // so it isn't read after this point either.
        m_midToIndex.remove(*m_sections[idx].media.mid);
        m_sections[idx] = section;
        m_midToIndex.insert(*section.media.mid, idx);
        m_session.media[idx] = section.media;
        regenerateBundleMids();
        return;
    }
    const int idx = m_midToIndex.value(*section.media.mid, -1);
    if (idx < 0) throw ProtocolError(QStringLiteral("no media section found with mid '%1'").arg(*section.media.mid));
    m_sections[idx] = section;
    m_session.media[idx] = section.media;
}

// Lists the mids of the open sections in m-line order: with "0", "1" and "2" and the middle one
// closed, the group reads "0 2".
void RemoteSdp::regenerateBundleMids() {
    QStringList mids;
    for (const Section &section : m_sections)
        if (!section.closed()) mids << *section.media.mid;
    m_session.groups[0].mids = mids.join(QLatin1Char(' '));
}

} // namespace vintorra::sfu
