/*
 * Checks the SDP model, the ORTC capability helpers, the remote SDP builder and the GStreamer
 * stats mapper on fixed text, with no server and no pipeline. The main path starts with an offer
 * that is parsed into a session and turned into local capabilities. These are matched against the
 * normalised router capabilities, and the match yields the sending parameters from which the
 * remote side's answer is written. The receiving direction goes the other way: consumer parameters
 * become sections of a remote offer, which is parsed again to check it. Each test builds its own
 * objects, so the tests can run in any order.
 */
#include "data/infrastructure/media/gst/gst_stats_mapper.h"
#include "data/infrastructure/media/sfu_protocol/ortc.h"
#include "data/infrastructure/media/sfu_protocol/remote_sdp.h"

#include "json_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::jsonObject;

namespace {

// What a mediasoup router with Opus and VP8 announces (abridged to what matters here).
const char *kRouter = R"({"codecs": [
    {"kind": "audio", "mimeType": "audio/opus", "clockRate": 48000, "channels": 2, "preferredPayloadType": 100,
     "parameters": {"useinbandfec": 1}, "rtcpFeedback": [{"type": "nack"}, {"type": "transport-cc"}]},
    {"kind": "video", "mimeType": "video/VP8", "clockRate": 90000, "preferredPayloadType": 101, "parameters": {},
     "rtcpFeedback": [{"type": "nack"}, {"type": "nack", "parameter": "pli"}, {"type": "ccm", "parameter": "fir"},
                      {"type": "goog-remb"}, {"type": "transport-cc"}]},
    {"kind": "video", "mimeType": "video/rtx", "clockRate": 90000, "preferredPayloadType": 102, "parameters": {"apt": 101}}],
  "headerExtensions": [
    {"kind": "audio", "uri": "urn:ietf:params:rtp-hdrext:sdes:mid", "preferredId": 1, "direction": "sendrecv"},
    {"kind": "video", "uri": "urn:ietf:params:rtp-hdrext:sdes:mid", "preferredId": 1, "direction": "sendrecv"},
    {"kind": "video", "uri": "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", "preferredId": 4, "direction": "sendrecv"}]})";

// The shape of webrtcbin's offer for one Opus and one VP8 track.
const char *kLocalOffer =
    "v=0\r\no=- 123 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=ice-options:trickle\r\na=group:BUNDLE video0 video1\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=setup:actpass\r\na=ice-ufrag:abc\r\na=ice-pwd:def\r\n"
    "a=rtcp-mux\r\na=rtcp-rsize\r\na=sendonly\r\na=rtpmap:111 OPUS/48000/2\r\na=rtcp-fb:111 nack\r\na=ssrc:1111 msid:user1 track1\r\n"
    "a=ssrc:1111 cname:user-cname\r\na=mid:video0\r\na=fingerprint:sha-256 AA:BB:CC\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=setup:actpass\r\na=sendonly\r\na=rtpmap:96 VP8/90000\r\n"
    "a=rtcp-fb:96 nack\r\na=rtcp-fb:96 nack pli\r\na=rtcp-fb:96 ccm fir\r\na=ssrc:2222 cname:user-cname\r\na=mid:video1\r\n"
    "a=fingerprint:sha-256 AA:BB:CC\r\n";

} // namespace

TEST(SfuProtocol, SdpReadsAndWritesTheLinesItKnows) {
    const sdp::Session offer = sdp::parse(QString::fromLatin1(kLocalOffer));
    ASSERT_EQ(offer.media.size(), 2);
    EXPECT_EQ(offer.media[0].mid, "video0");
    EXPECT_EQ(offer.media[0].rtp[0].codec, "OPUS");
    // The encoding is the last part of the rtpmap line, which for Opus is the channel count:
    // "OPUS/48000/2" gives 2.
    EXPECT_EQ(offer.media[0].rtp[0].encoding, 2);
    // One entry for each "a=rtcp-fb:96" line. "nack pli" is the second of them and is split into a
    // type and the subtype "pli".
    EXPECT_EQ(offer.media[1].rtcpFb.size(), 3);
    EXPECT_EQ(offer.media[1].rtcpFb[1].subtype, "pli");
    // Both lines carry the same id 1111, one with msid and one with cname, so the list counts
    // attribute lines and not distinct streams.
    EXPECT_EQ(offer.media[0].ssrcs.size(), 2);
    // Written and read again, nothing the model knows is lost.
    const sdp::Session again = sdp::parse(sdp::write(offer));
    // The two written texts are compared with each other and not with kLocalOffer, so the writer
    // may choose its own line order as long as a second pass repeats it.
    EXPECT_EQ(sdp::write(again), sdp::write(offer));
    // A media line without port, protocol and payload list must throw instead of giving a
    // half-filled section.
    EXPECT_THROW(sdp::parse(QStringLiteral("m=audio")), std::invalid_argument);
}

TEST(SfuProtocol, CapabilitiesMatchTheRoutersOrderAndFeedback) {
    const QJsonObject native = sfu::localRtpCapabilities(sdp::parse(QString::fromLatin1(kLocalOffer)));
    QJsonObject router = jsonObject(kRouter);
    // Normalisation edits the object in place, so the router's JSON can't be const, and it runs
    // before the two sides are matched.
    sfu::validateAndNormalizeRtpCapabilities(router);
    const QJsonObject extended = sfu::getExtendedRtpCapabilities(native, router);
    const QJsonArray codecs = extended.value("codecs").toArray();
    // The router lists three entries, but video/rtx only accompanies payload type 101 and doesn't
    // count as a codec of its own, which leaves Opus and VP8.
    ASSERT_EQ(codecs.size(), 2);
    // The match ignores the case of the name ("OPUS" here, "audio/opus" at the router). The two
    // sides number the same codec differently, so both numbers are kept: 111 is ours, 100 is the
    // router's.
    EXPECT_EQ(codecs[0].toObject().value("localPayloadType").toInt(), 111);
    EXPECT_EQ(codecs[0].toObject().value("remotePayloadType").toInt(), 100);
    // NACK is declared for Opus; only feedback both sides know survives.
    EXPECT_EQ(codecs[0].toObject().value("rtcpFeedback").toArray().size(), 1);
    // The offer has nack, nack pli and ccm fir for VP8. The router adds goog-remb and
    // transport-cc, which the offer lacks, so three remain.
    EXPECT_EQ(codecs[1].toObject().value("rtcpFeedback").toArray().size(), 3);
    EXPECT_FALSE(codecs[1].toObject().contains("localRtxPayloadType"));  // no local RTX
    EXPECT_TRUE(extended.value("headerExtensions").toArray().isEmpty());  // webrtcbin offered none

    const QJsonObject recv = sfu::getRecvRtpCapabilities(extended);
    // Receiving uses the router's payload type 100, while the sending parameters below keep the
    // local 111. Mixing up the two would label packets with a number the other end doesn't know.
    EXPECT_EQ(recv.value("codecs").toArray()[0].toObject().value("preferredPayloadType").toInt(), 100);
    EXPECT_TRUE(sfu::canSend("video", sfu::getSendRtpCapabilities(extended)));

    QJsonObject sending = sfu::getSendingRtpParameters("audio", extended);
    EXPECT_EQ(sending.value("codecs").toArray()[0].toObject().value("payloadType").toInt(), 111);
    const QJsonObject remote = sfu::getSendingRemoteRtpParameters("video", extended);
    // Without transport-wide or abs-send-time extensions, neither transport-cc nor REMB stays.
    for (const QJsonValue &fb : remote.value("codecs").toArray()[0].toObject().value("rtcpFeedback").toArray())
        EXPECT_NE(fb.toObject().value("type").toString(), "transport-cc");
}

TEST(SfuProtocol, NormalisationRefusesBrokenCapabilities) {
    // The broken spots in turn: codecs is an object where a list belongs, the MIME type has no
    // "audio/" or "video/" part, the preferred payload type is missing, and a header extension has
    // a kind that is neither audio nor video.
    for (const char *text : {R"({"codecs": {}})", R"({"codecs": [{"mimeType": "opus", "clockRate": 1, "preferredPayloadType": 1}]})",
                             R"({"codecs": [{"mimeType": "audio/opus", "clockRate": 48000}]})",
                             R"({"headerExtensions": [{"kind": "data", "uri": "x", "preferredId": 1}]})"}) {
        QJsonObject caps = jsonObject(text);
        EXPECT_THROW(sfu::validateAndNormalizeRtpCapabilities(caps), sfu::ProtocolError) << text;
    }
}

TEST(SfuProtocol, DtlsEncodingsAndTheSendAnswer) {
    const sdp::Session offer = sdp::parse(QString::fromLatin1(kLocalOffer));
    const QJsonObject dtls = sfu::extractDtlsParameters(offer);
    // The offer says "a=setup:actpass", which leaves the DTLS side open, and that is expressed as
    // the role "auto".
    EXPECT_EQ(dtls.value("role").toString(), "auto");
    EXPECT_EQ(dtls.value("fingerprints").toArray()[0].toObject().value("value").toString(), "AA:BB:CC");
    EXPECT_EQ(sfu::getCname(offer.media[0]), "user-cname");
    // The single empty encoding passed in comes back with the SSRC of the section's own
    // "a=ssrc:2222" line.
    const QJsonArray encodings = sfu::getRtpEncodings(offer.media[1], QJsonArray{QJsonObject{}});
    EXPECT_EQ(encodings, (QJsonArray{QJsonObject{{"ssrc", 2222}}}));
    sdp::Media withoutSsrc = offer.media[1];
    // Without an SSRC line there is nothing to identify the stream by, so the call must throw and
    // not return an encoding without an id.
    withoutSsrc.ssrcs.clear();
    EXPECT_THROW(sfu::getRtpEncodings(withoutSsrc, {}), sfu::ProtocolError);

    QJsonObject router = jsonObject(kRouter);
    sfu::validateAndNormalizeRtpCapabilities(router);
    const QJsonObject extended = sfu::getExtendedRtpCapabilities(sfu::localRtpCapabilities(offer), router);
    // Not const, because send() below writes the chosen Opus settings back into these parameters;
    // the last check of the test reads them there.
    QJsonObject sending = sfu::getSendingRtpParameters("audio", extended);
    const QJsonObject remote = sfu::getSendingRemoteRtpParameters("audio", extended);
    sfu::RemoteSdp remoteSdp(jsonObject(R"({"usernameFragment": "uf", "password": "pw", "iceLite": true})"),
                             QJsonArray{jsonObject(R"({"foundation": "f", "priority": 100, "address": "127.0.0.1", "port": 40000,
                                                      "protocol": "udp", "type": "host"})")},
                             jsonObject(R"({"role": "auto", "fingerprints": [{"algorithm": "sha-256", "value": "11:22"}]})"));
    // Set before the answer is written: the remote side as DTLS server waits for the handshake,
    // which SDP spells "a=setup:passive".
    remoteSdp.updateDtlsRole("server");
    // The codec options end up in the answer's Opus parameters: opusStereo 1 becomes "stereo=1",
    // and opusMaxAverageBitrate 64000 becomes "maxaveragebitrate=64000".
    remoteSdp.send(offer.media[0], std::nullopt, sending, remote, QJsonObject{{"opusStereo", 1}, {"opusMaxAverageBitrate", 64000}});
    const QString answer = remoteSdp.getSdp();
    EXPECT_TRUE(answer.contains("a=ice-lite\r\n"));
    EXPECT_TRUE(answer.contains("a=setup:passive\r\n"));
    // The answer mirrors the offer's direction: what we offer as sendonly, the remote side can
    // only receive.
    EXPECT_TRUE(answer.contains("a=recvonly\r\n"));
    // The "1" after the foundation isn't in the candidate's JSON; it is the ICE component, added
    // when the line is written.
    EXPECT_TRUE(answer.contains("a=candidate:f 1 udp 100 127.0.0.1 40000 typ host\r\n"));
    EXPECT_TRUE(answer.contains("maxaveragebitrate=64000"));
    EXPECT_TRUE(answer.contains("stereo=1"));
    EXPECT_FALSE(answer.contains("rtcp-fb:111 nack"));  // NACK for Opus only when asked for
    // The producer announces the stereo it sends.
    EXPECT_EQ(sending.value("codecs").toArray()[0].toObject().value("parameters").toObject().value("sprop-stereo").toInt(), 1);
}

TEST(SfuProtocol, ConsumersAddSectionsToTheReceiveOffer) {
    sfu::RemoteSdp remoteSdp(jsonObject(R"({"usernameFragment": "uf", "password": "pw", "iceLite": true})"), QJsonArray{},
                             jsonObject(R"({"role": "auto", "fingerprints": [{"algorithm": "sha-256", "value": "11:22"}]})"));
    const QJsonObject consumer = jsonObject(R"({"mid": "0", "codecs": [{"mimeType": "audio/opus", "payloadType": 100,
        "clockRate": 48000, "channels": 2, "parameters": {"useinbandfec": 1}, "rtcpFeedback": []}], "headerExtensions": [],
        "encodings": [{"ssrc": 5555}], "rtcp": {"cname": "peer"}})");
    remoteSdp.receive("0", "audio", consumer, "peer", "consumer-1");
    QJsonObject second = consumer;
    // The copy differs only in its mid and even keeps SSRC 5555, so the mid alone has to tell the
    // two sections apart.
    second.insert("mid", "1");
    remoteSdp.receive("1", "audio", second, "peer", "consumer-2");
    const sdp::Session offer = sdp::parse(remoteSdp.getSdp());
    ASSERT_EQ(offer.media.size(), 2);
    // The bundle lists the mids in the order in which the consumers were added.
    EXPECT_EQ(offer.groups[0].mids, "0 1");
    // No role was set on this object, so "auto" is written as "actpass" and the answering side may
    // choose.
    EXPECT_EQ(offer.media[1].setup, "actpass");
    EXPECT_EQ(offer.media[1].direction, "sendonly");
    EXPECT_EQ(offer.media[1].ssrcs[0].id, 5555);
    // The codec's parameters object is flattened to "name=value" text.
    EXPECT_EQ(offer.media[0].fmtp[0].config, "useinbandfec=1");
    // A closed section leaves the bundle; the first one only goes inactive.
    EXPECT_TRUE(remoteSdp.closeMediaSection("1"));
    // The return value tells whether the section was really closed. The first one carries the
    // transport shared by the whole bundle, so it is kept and the call gives false.
    EXPECT_FALSE(remoteSdp.closeMediaSection("0"));
    const sdp::Session after = sdp::parse(remoteSdp.getSdp());
    EXPECT_EQ(after.groups[0].mids, "0");
    // Port 0 marks a section as closed in SDP. The section stays in the list, so the positions of
    // the others don't shift.
    EXPECT_EQ(after.media[1].port, 0);
    EXPECT_EQ(after.media[0].direction, "inactive");
}

TEST(GstStatsMapper, GStreamerNamesBecomeWebRtcNames) {
    struct Case {
        const char *gst;
        const char *webrtc;
    };
    // Each dash goes and the letter after it becomes a capital, so "round-trip-time" gives
    // "roundTripTime"; a name without a dash stays as it is.
    for (const Case &c : {Case{"packets-sent", "packetsSent"}, Case{"bytes-sent", "bytesSent"},
                          Case{"packets-received", "packetsReceived"}, Case{"bytes-received", "bytesReceived"},
                          Case{"packets-lost", "packetsLost"}, Case{"jitter", "jitter"}, Case{"nack-count", "nackCount"},
                          Case{"pli-count", "pliCount"}, Case{"fir-count", "firCount"}, Case{"ssrc", "ssrc"},
                          Case{"remote-id", "remoteId"}, Case{"round-trip-time", "roundTripTime"}})
        EXPECT_EQ(gstmedia::webrtcStatName(c.gst), c.webrtc);
    EXPECT_EQ(gstmedia::webrtcStatType(2), "inbound-rtp");
    EXPECT_EQ(gstmedia::webrtcStatType(3), "outbound-rtp");
    EXPECT_EQ(gstmedia::webrtcStatType(11), "candidate-pair");
    // A number without a WebRTC name gives an empty text, not an error.
    EXPECT_EQ(gstmedia::webrtcStatType(0), "");
    EXPECT_EQ(gstmedia::webrtcStatType(15), "");
    // The "type" entry is used up to name the report and isn't repeated among the values; the
    // other fields are stored under their WebRTC names.
    const SfuStatsReport report = gstmedia::statsReportFrom({{"type", 3}, {"packets-sent", 7}, {"bytes-sent", 700}});
    EXPECT_EQ(report.type, "outbound-rtp");
    EXPECT_EQ(report.values.value("packetsSent").toInt(), 7);
    EXPECT_FALSE(report.values.contains("type"));
}
