#pragma once

#include "data/infrastructure/media/sfu_protocol/sdp_session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

// The SFU protocol between mediasoup's parameters and this client's SDP: capability matching and
// the RTP parameters of producers, on the JSON shapes the SFU speaks ("mimeType",
// "preferredPayloadType", "rtcpFeedback", …). Written to compute exactly what mediasoup's own
// client library computes from the same inputs; the protocol tests compare the two.
namespace vintorra::sfu {

class ProtocolError : public std::invalid_argument {
public:
    explicit ProtocolError(const QString &message) : std::invalid_argument(message.toStdString()) {}
};

// Fills the optional fields with their defaults and checks the mandatory ones (throws ProtocolError).
void validateAndNormalizeRtpCapabilities(QJsonObject &capabilities);

// Codecs and header extensions both sides support; codec order is the remote side's.
QJsonObject getExtendedRtpCapabilities(const QJsonObject &local, const QJsonObject &remote);
// What this client can receive (sent with "voice.consume").
QJsonObject getRecvRtpCapabilities(const QJsonObject &extended);
QJsonObject getSendRtpCapabilities(const QJsonObject &extended);
bool canSend(const QString &kind, const QJsonObject &rtpCapabilities);
// The producer's parameters (mid, encodings and rtcp left empty) and those of the SDP answer.
QJsonObject getSendingRtpParameters(const QString &kind, const QJsonObject &extended);
QJsonObject getSendingRemoteRtpParameters(const QString &kind, const QJsonObject &extended);
// The first codec (and its RTX) when none is asked for.
QJsonArray reduceCodecs(const QJsonArray &codecs, const std::optional<QJsonObject> &capabilityCodec = std::nullopt);

// From a local SDP: codecs by payload type, header extensions by id (BUNDLE: shared by all m-lines).
QJsonObject extractRtpCapabilities(const sdp::Session &session);
// The capabilities this client announces: extracted, normalised, and NACK declared for Opus.
QJsonObject localRtpCapabilities(const sdp::Session &session);
// {"role", "fingerprints": [{"algorithm", "value"}]} from a=setup and a=fingerprint.
QJsonObject extractDtlsParameters(const sdp::Session &session);
QString getCname(const sdp::Media &offerMedia);
// One encoding per media SSRC (with its RTX SSRC when the codecs include RTX).
QJsonArray getRtpEncodings(const sdp::Media &offerMedia, const QJsonArray &codecs);
// Writes an offered Opus "sprop-stereo" into the answer's "stereo".
void applyCodecParameters(const QJsonObject &offerRtpParameters, sdp::Media &answerMedia);
// The text form of a codec parameter value as the JavaScript side prints it.
QString paramText(const QJsonValue &value);

} // namespace vintorra::sfu
