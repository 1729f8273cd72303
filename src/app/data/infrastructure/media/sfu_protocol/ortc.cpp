/*
 * Works out which codecs and header extensions two sides share, on plain JSON objects, and derives
 * from that the parameter sets for sending and receiving. SDP is first read into capabilities and
 * normalized; getExtendedRtpCapabilities then intersects local with remote and keeps both sides'
 * payload types and extension ids, and the send and receive builders pick from that result.
 * Normalizing has to come before the intersection, because codecs are compared on fields such as
 * channels that it fills in. The last functions read DTLS, cname and SSRC data from SDP sections
 * and adjust the Opus line of an answer. The functions share no state, and a malformed or
 * unmatched input ends in a ProtocolError.
 */
#include "data/infrastructure/media/sfu_protocol/ortc.h"

#include <QRegularExpression>

#include <cmath>

namespace vintorra::sfu {

namespace {

// Group 1 becomes the codec's kind, so "video/VP8" gives "video"; "application/x" or a name with
// nothing after the slash does not match.
const QString kMimeRe = QStringLiteral("^(audio|video)/(.+)");

// The size check demands something ahead of the suffix: a bare "/rtx" is exactly 4 characters long
// and does not count.
bool isRtx(const QJsonObject &codec) {
    return codec.value(QLatin1StringView("mimeType")).toString().endsWith(QLatin1StringView("/rtx"), Qt::CaseInsensitive) &&
           codec.value(QLatin1StringView("mimeType")).toString().size() > 4;
}

// Works in place. After it every entry has a non-empty type and a string parameter, which may be
// empty.
void normalizeFeedback(QJsonArray &feedback) {
    for (qsizetype i = 0; i < feedback.size(); ++i) {
        QJsonObject fb = feedback[i].toObject();
        if (!fb.value(QLatin1StringView("type")).isString() || fb.value(QLatin1StringView("type")).toString().isEmpty())
            throw ProtocolError(QStringLiteral("missing fb.type"));
        if (!fb.value(QLatin1StringView("parameter")).isString()) fb.insert(QStringLiteral("parameter"), QString());
        // toObject gave a copy, so the changed entry has to be written back; the loops below do
        // the same.
        feedback[i] = fb;
    }
}

// Throws when a field needed for matching is absent and fills in the optional ones. The kind is
// taken from the mime type and overwrites whatever kind the codec came with.
void normalizeCodecCapability(QJsonObject &codec) {
    const QRegularExpressionMatch match =
        QRegularExpression(kMimeRe, QRegularExpression::CaseInsensitiveOption).match(codec.value(QLatin1StringView("mimeType")).toString());
    if (!match.hasMatch()) throw ProtocolError(QStringLiteral("invalid codec.mimeType"));
    const QString kind = match.captured(1).toLower();
    codec.insert(QStringLiteral("kind"), kind);
    // isDouble holds for any JSON number, whole ones included, but not for a number given as text:
    // "96" is rejected.
    if (!codec.value(QLatin1StringView("preferredPayloadType")).isDouble())
        throw ProtocolError(QStringLiteral("missing codec.preferredPayloadType"));
    if (!codec.value(QLatin1StringView("clockRate")).isDouble()) throw ProtocolError(QStringLiteral("missing codec.clockRate"));
    // matchCodecs compares channels, so mono audio that leaves the field out must equal audio that
    // says 1, and a stray value on a video codec must not prevent a match.
    if (kind == QLatin1StringView("audio")) {
        if (!codec.value(QLatin1StringView("channels")).isDouble()) codec.insert(QStringLiteral("channels"), 1);
    } else {
        codec.remove(QStringLiteral("channels"));
    }
    if (!codec.value(QLatin1StringView("parameters")).isObject()) codec.insert(QStringLiteral("parameters"), QJsonObject());
    // A missing or non-array feedback list turns into an empty array, so the key is present on
    // every normalized codec.
    QJsonArray feedback = codec.value(QLatin1StringView("rtcpFeedback")).toArray();
    normalizeFeedback(feedback);
    codec.insert(QStringLiteral("rtcpFeedback"), feedback);
}

// Unlike a codec, an extension must state its kind itself, in exact lower case. Uri and id are
// required; encryption and direction get defaults.
void normalizeHeaderExtension(QJsonObject &ext) {
    const QString kind = ext.value(QLatin1StringView("kind")).toString();
    if (kind != QLatin1StringView("audio") && kind != QLatin1StringView("video")) throw ProtocolError(QStringLiteral("invalid ext.kind"));
    if (ext.value(QLatin1StringView("uri")).toString().isEmpty()) throw ProtocolError(QStringLiteral("missing ext.uri"));
    if (!ext.value(QLatin1StringView("preferredId")).isDouble()) throw ProtocolError(QStringLiteral("missing ext.preferredId"));
    // toBool yields false for anything but a JSON true, so a missing or wrongly typed flag ends up
    // as false.
    if (!ext.value(QLatin1StringView("preferredEncrypt")).toBool()) ext.insert(QStringLiteral("preferredEncrypt"), false);
    if (ext.value(QLatin1StringView("direction")).toString().isEmpty()) ext.insert(QStringLiteral("direction"), QStringLiteral("sendrecv"));
}

QString lowerMime(const QJsonObject &codec) { return codec.value(QLatin1StringView("mimeType")).toString().toLower(); }

// Exact number equality the way JavaScript's !== compares (absent equals absent).
bool sameNumber(const QJsonValue &a, const QJsonValue &b) {
    // Two channels against an absent field is no match, while two absent fields are one.
    if (a.isUndefined() || b.isUndefined()) return a.isUndefined() && b.isUndefined();
    return a.toDouble() == b.toDouble();
}

// Mime types compare without case, then clock rate and channels must be equal: "audio/opus" at
// 48000 with 2 channels matches "audio/OPUS" with the same numbers, but not with 1 channel. Strict
// adds the checks that depend on the codec.
bool matchCodecs(const QJsonObject &a, const QJsonObject &b, bool strict) {
    if (lowerMime(a) != lowerMime(b)) return false;
    if (!sameNumber(a.value(QLatin1StringView("clockRate")), b.value(QLatin1StringView("clockRate")))) return false;
    if (!sameNumber(a.value(QLatin1StringView("channels")), b.value(QLatin1StringView("channels")))) return false;
    const QString mime = lowerMime(a);
    if (strict && mime == QLatin1StringView("video/vp9")) {
        const QJsonValue ap = a.value(QLatin1StringView("parameters")).toObject().value(QLatin1StringView("profile-id"));
        const QJsonValue bp = b.value(QLatin1StringView("parameters")).toObject().value(QLatin1StringView("profile-id"));
        if ((ap.isUndefined() ? 0.0 : ap.toDouble()) != (bp.isUndefined() ? 0.0 : bp.toDouble())) return false;
    }
    // H.264 needs profile negotiation this client does not do: it never offers H.264.
    if (strict && mime == QLatin1StringView("video/h264")) return false;
    return true;
}

// Keeps the entries of a that b has too, in the order of a. A missing parameter reads as an empty
// string, so it equals an explicit empty one. With "nack", "nack pli" and "transport-cc" in a and
// only the first two in b, the first two remain.
QJsonArray reduceRtcpFeedback(const QJsonObject &a, const QJsonObject &b) {
    QJsonArray out;
    const QJsonArray bFeedback = b.value(QLatin1StringView("rtcpFeedback")).toArray();
    for (const QJsonValue &aValue : a.value(QLatin1StringView("rtcpFeedback")).toArray()) {
        const QJsonObject aFb = aValue.toObject();
        for (const QJsonValue &bValue : bFeedback) {
            const QJsonObject bFb = bValue.toObject();
            const QString ap = aFb.value(QLatin1StringView("parameter")).toString();
            const QString bp = bFb.value(QLatin1StringView("parameter")).toString();
            if (bFb.value(QLatin1StringView("type")) == aFb.value(QLatin1StringView("type")) && ap == bp) {
                out.append(bFb);
                // One match is enough; going on would add the entry again for a duplicate in b.
                break;
            }
        }
    }
    return out;
}

// Keeps an absent value absent, so a video codec does not gain a channels key. A JSON null still
// goes through.
void insertIfDefined(QJsonObject &out, const char *key, const QJsonValue &value) {
    if (!value.isUndefined()) out.insert(QString::fromLatin1(key), value);
}

// Builds both descriptions of the same outgoing stream. Payload types and extension ids are the
// local ones in either case; with remote set, the codec parameters are the remote side's and the
// congestion feedback is thinned out. Encodings and rtcp are left empty here.
QJsonObject sendingParameters(const QString &kind, const QJsonObject &extended, bool remote) {
    QJsonArray codecs;
    for (const QJsonValue &value : extended.value(QLatin1StringView("codecs")).toArray()) {
        const QJsonObject ec = value.toObject();
        if (ec.value(QLatin1StringView("kind")).toString() != kind) continue;
        QJsonObject codec{{QStringLiteral("mimeType"), ec.value(QLatin1StringView("mimeType"))},
                          {QStringLiteral("payloadType"), ec.value(QLatin1StringView("localPayloadType"))},
                          {QStringLiteral("clockRate"), ec.value(QLatin1StringView("clockRate"))},
                          {QStringLiteral("parameters"), ec.value(remote ? QLatin1StringView("remoteParameters") : QLatin1StringView("localParameters"))},
                          {QStringLiteral("rtcpFeedback"), ec.value(QLatin1StringView("rtcpFeedback"))}};
        insertIfDefined(codec, "channels", ec.value(QLatin1StringView("channels")));
        codecs.append(codec);
        // The RTX entry has to follow its codec directly, since reduceCodecs finds it by position.
        // Codec 96 with RTX 97 gives a second entry with payload type 97 and apt 96.
        if (ec.contains(QLatin1StringView("localRtxPayloadType")))
            codecs.append(QJsonObject{{QStringLiteral("mimeType"), kind + QStringLiteral("/rtx")},
                                      {QStringLiteral("payloadType"), ec.value(QLatin1StringView("localRtxPayloadType"))},
                                      {QStringLiteral("clockRate"), ec.value(QLatin1StringView("clockRate"))},
                                      {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("apt"), ec.value(QLatin1StringView("localPayloadType"))}}},
                                      {QStringLiteral("rtcpFeedback"), QJsonArray()}});
    }
    QJsonArray extensions;
    for (const QJsonValue &value : extended.value(QLatin1StringView("headerExtensions")).toArray()) {
        const QJsonObject ee = value.toObject();
        const QString extKind = ee.value(QLatin1StringView("kind")).toString();
        const QString direction = ee.value(QLatin1StringView("direction")).toString();
        // Directions are seen from the local side, so "recvonly" and "inactive" extensions are
        // left out of what is sent. An extension without a kind serves audio and video alike.
        if ((!extKind.isEmpty() && extKind != kind) || (direction != QLatin1StringView("sendrecv") && direction != QLatin1StringView("sendonly")))
            continue;
        extensions.append(QJsonObject{{QStringLiteral("uri"), ee.value(QLatin1StringView("uri"))},
                                      {QStringLiteral("id"), ee.value(QLatin1StringView("sendId"))},
                                      {QStringLiteral("encrypt"), ee.value(QLatin1StringView("encrypt"))},
                                      {QStringLiteral("parameters"), QJsonObject()}});
    }
    // Leaves at most one kind of bandwidth feedback, chosen by the extensions that survived the
    // filter above. The transport-wide extension wins and drops goog-remb; with only
    // abs-send-time, transport-cc goes; with neither, both go, as neither could work without its
    // extension. Other feedback, such as nack, stays.
    if (remote) {
        auto hasExt = [&](const char *uri) {
            for (const QJsonValue &e : extensions)
                if (e.toObject().value(QLatin1StringView("uri")).toString() == QLatin1StringView(uri)) return true;
            return false;
        };
        QStringList drop;
        if (hasExt("http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01")) drop = {QStringLiteral("goog-remb")};
        else if (hasExt("http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time")) drop = {QStringLiteral("transport-cc")};
        else drop = {QStringLiteral("transport-cc"), QStringLiteral("goog-remb")};
        for (qsizetype i = 0; i < codecs.size(); ++i) {
            QJsonObject codec = codecs[i].toObject();
            QJsonArray kept;
            for (const QJsonValue &fb : codec.value(QLatin1StringView("rtcpFeedback")).toArray())
                if (!drop.contains(fb.toObject().value(QLatin1StringView("type")).toString())) kept.append(fb);
            codec.insert(QStringLiteral("rtcpFeedback"), kept);
            codecs[i] = codec;
        }
    }
    return QJsonObject{{QStringLiteral("codecs"), codecs},
                       {QStringLiteral("headerExtensions"), extensions},
                       {QStringLiteral("encodings"), QJsonArray()},
                       {QStringLiteral("rtcp"), QJsonObject()}};
}

// Turns the intersection back into capabilities. Payload types and extension ids are the remote
// side's here, unlike in sendingParameters: with local 96 and remote 101, the preferred payload
// type is 101. The direction argument only affects the header extensions.
QJsonObject capabilitiesFor(const QString &direction, const QJsonObject &extended) {
    QJsonArray codecs;
    for (const QJsonValue &value : extended.value(QLatin1StringView("codecs")).toArray()) {
        const QJsonObject ec = value.toObject();
        QJsonObject codec{{QStringLiteral("kind"), ec.value(QLatin1StringView("kind"))},
                          {QStringLiteral("mimeType"), ec.value(QLatin1StringView("mimeType"))},
                          {QStringLiteral("preferredPayloadType"), ec.value(QLatin1StringView("remotePayloadType"))},
                          {QStringLiteral("clockRate"), ec.value(QLatin1StringView("clockRate"))},
                          {QStringLiteral("parameters"), ec.value(QLatin1StringView("localParameters"))},
                          {QStringLiteral("rtcpFeedback"), ec.value(QLatin1StringView("rtcpFeedback"))}};
        insertIfDefined(codec, "channels", ec.value(QLatin1StringView("channels")));
        codecs.append(codec);
        // The remote RTX type is present only when the local side has one too, because
        // getExtendedRtpCapabilities sets them together.
        if (!ec.contains(QLatin1StringView("remoteRtxPayloadType"))) continue;
        codecs.append(QJsonObject{{QStringLiteral("kind"), ec.value(QLatin1StringView("kind"))},
                                  {QStringLiteral("mimeType"), ec.value(QLatin1StringView("kind")).toString() + QStringLiteral("/rtx")},
                                  {QStringLiteral("preferredPayloadType"), ec.value(QLatin1StringView("remoteRtxPayloadType"))},
                                  {QStringLiteral("clockRate"), ec.value(QLatin1StringView("clockRate"))},
                                  {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("apt"), ec.value(QLatin1StringView("remotePayloadType"))}}},
                                  {QStringLiteral("rtcpFeedback"), QJsonArray()}});
    }
    QJsonArray extensions;
    for (const QJsonValue &value : extended.value(QLatin1StringView("headerExtensions")).toArray()) {
        const QJsonObject ee = value.toObject();
        const QString d = ee.value(QLatin1StringView("direction")).toString();
        // "sendrecv" suits both uses; otherwise the direction must be the one asked for, so
        // "inactive" never passes.
        if (d != QLatin1StringView("sendrecv") && d != direction) continue;
        extensions.append(QJsonObject{{QStringLiteral("kind"), ee.value(QLatin1StringView("kind"))},
                                      {QStringLiteral("uri"), ee.value(QLatin1StringView("uri"))},
                                      {QStringLiteral("preferredId"), ee.value(QLatin1StringView("recvId"))},
                                      {QStringLiteral("preferredEncrypt"), ee.value(QLatin1StringView("encrypt")).toBool()},
                                      {QStringLiteral("direction"), d}});
    }
    QJsonObject out{{QStringLiteral("codecs"), codecs}, {QStringLiteral("headerExtensions"), extensions}};
    // The result meets the same rules as incoming capabilities. A payload type or id missing from
    // the extended set is caught here with an error and not passed on.
    validateAndNormalizeRtpCapabilities(out);
    return out;
}

} // namespace

// Writes a JSON value as SDP parameter text: 1 gives "1", 0.5 gives "0.5", true gives "true".
// Null, absent values, arrays and objects give an empty string.
QString paramText(const QJsonValue &value) {
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Below 9e15, which is under 2^53, a double holds every whole number exactly, so the
        // conversion to an integer loses nothing. Larger and fractional values are printed with 17
        // digits, enough to restore the same double.
        if (std::floor(d) == d && std::abs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return QString();
}

// Changes caps in place. An absent or null list becomes an empty array, and any other non-array
// throws. Codecs are stored before the extensions are checked, so caps may be partly normalized
// when an extension throws.
void validateAndNormalizeRtpCapabilities(QJsonObject &caps) {
    const QJsonValue codecsValue = caps.value(QLatin1StringView("codecs"));
    if (!codecsValue.isUndefined() && !codecsValue.isNull() && !codecsValue.isArray()) throw ProtocolError(QStringLiteral("caps.codecs is not an array"));
    QJsonArray codecs = codecsValue.toArray();
    for (qsizetype i = 0; i < codecs.size(); ++i) {
        if (!codecs[i].isObject()) throw ProtocolError(QStringLiteral("codec is not an object"));
        QJsonObject codec = codecs[i].toObject();
        normalizeCodecCapability(codec);
        codecs[i] = codec;
    }
    caps.insert(QStringLiteral("codecs"), codecs);
    const QJsonValue extValue = caps.value(QLatin1StringView("headerExtensions"));
    if (!extValue.isUndefined() && !extValue.isNull() && !extValue.isArray())
        throw ProtocolError(QStringLiteral("caps.headerExtensions is not an array"));
    QJsonArray extensions = extValue.toArray();
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        // An entry that is no object reads as an empty one and then fails on its missing kind.
        QJsonObject ext = extensions[i].toObject();
        normalizeHeaderExtension(ext);
        extensions[i] = ext;
    }
    caps.insert(QStringLiteral("headerExtensions"), extensions);
}

// Codecs are matched in a first pass, RTX is attached in a second, then extensions are matched.
// The outcome follows the remote order, so the remote side's first usable codec is the one
// reduceCodecs takes when nothing else is asked for.
QJsonObject getExtendedRtpCapabilities(const QJsonObject &local, const QJsonObject &remote) {
    QJsonArray codecs;
    const QJsonArray localCodecs = local.value(QLatin1StringView("codecs")).toArray();
    const QJsonArray remoteCodecs = remote.value(QLatin1StringView("codecs")).toArray();
    for (const QJsonValue &rv : remoteCodecs) {
        const QJsonObject remoteCodec = rv.toObject();
        // RTX codecs of one kind differ mainly in the codec they repair, so matching them by name
        // could pair the wrong ones. The second pass pairs them through apt instead.
        if (isRtx(remoteCodec)) continue;
        for (const QJsonValue &lv : localCodecs) {
            const QJsonObject localCodec = lv.toObject();
            if (!matchCodecs(localCodec, remoteCodec, true)) continue;
            // Each side numbers its payload types on its own, so both are kept: the same codec can
            // be 96 locally and 101 remotely.
            QJsonObject ec{{QStringLiteral("kind"), localCodec.value(QLatin1StringView("kind"))},
                           {QStringLiteral("mimeType"), localCodec.value(QLatin1StringView("mimeType"))},
                           {QStringLiteral("clockRate"), localCodec.value(QLatin1StringView("clockRate"))},
                           {QStringLiteral("localPayloadType"), localCodec.value(QLatin1StringView("preferredPayloadType"))},
                           {QStringLiteral("remotePayloadType"), remoteCodec.value(QLatin1StringView("preferredPayloadType"))},
                           {QStringLiteral("localParameters"), localCodec.value(QLatin1StringView("parameters")).toObject()},
                           {QStringLiteral("remoteParameters"), remoteCodec.value(QLatin1StringView("parameters")).toObject()},
                           {QStringLiteral("rtcpFeedback"), reduceRtcpFeedback(localCodec, remoteCodec)}};
            insertIfDefined(ec, "channels", localCodec.value(QLatin1StringView("channels")));
            codecs.append(ec);
            // The first local match settles a remote codec, which therefore yields at most one
            // entry.
            break;
        }
    }
    // An RTX codec names the payload type it repairs in apt, so each side is searched with its own
    // number. Local 97 with apt 96 and remote 102 with apt 101 belong to the codec that is 96 here
    // and 101 there.
    for (qsizetype i = 0; i < codecs.size(); ++i) {
        QJsonObject ec = codecs[i].toObject();
        std::optional<QJsonValue> localRtx, remoteRtx;
        for (const QJsonValue &lv : localCodecs) {
            const QJsonObject c = lv.toObject();
            if (isRtx(c) && sameNumber(c.value(QLatin1StringView("parameters")).toObject().value(QLatin1StringView("apt")),
                                       ec.value(QLatin1StringView("localPayloadType")))) {
                localRtx = c.value(QLatin1StringView("preferredPayloadType"));
                break;
            }
        }
        for (const QJsonValue &rv : remoteCodecs) {
            const QJsonObject c = rv.toObject();
            if (isRtx(c) && sameNumber(c.value(QLatin1StringView("parameters")).toObject().value(QLatin1StringView("apt")),
                                       ec.value(QLatin1StringView("remotePayloadType")))) {
                remoteRtx = c.value(QLatin1StringView("preferredPayloadType"));
                break;
            }
        }
        // Retransmission needs both sides; if either lacks it, the codec stays in the set without
        // RTX.
        if (localRtx && remoteRtx) {
            ec.insert(QStringLiteral("localRtxPayloadType"), *localRtx);
            ec.insert(QStringLiteral("remoteRtxPayloadType"), *remoteRtx);
            codecs[i] = ec;
        }
    }
    QJsonArray extensions;
    const QJsonArray localExts = local.value(QLatin1StringView("headerExtensions")).toArray();
    for (const QJsonValue &rv : remote.value(QLatin1StringView("headerExtensions")).toArray()) {
        const QJsonObject remoteExt = rv.toObject();
        for (const QJsonValue &lv : localExts) {
            const QJsonObject localExt = lv.toObject();
            const QString lk = localExt.value(QLatin1StringView("kind")).toString();
            const QString rk = remoteExt.value(QLatin1StringView("kind")).toString();
            // Kinds conflict only when both are given; an empty one fits either.
            if (!lk.isEmpty() && !rk.isEmpty() && lk != rk) continue;
            if (localExt.value(QLatin1StringView("uri")) != remoteExt.value(QLatin1StringView("uri"))) continue;
            const QString rd = remoteExt.value(QLatin1StringView("direction")).toString();
            // The remote direction is turned round to the local view: what the remote only
            // receives, this side only sends. An absent or unknown direction counts as "sendrecv".
            QString direction = QStringLiteral("sendrecv");
            if (rd == QLatin1StringView("recvonly")) direction = QStringLiteral("sendonly");
            else if (rd == QLatin1StringView("sendonly")) direction = QStringLiteral("recvonly");
            else if (rd == QLatin1StringView("inactive")) direction = QStringLiteral("inactive");
            // Both ids are kept because they can differ: sendingParameters uses sendId,
            // capabilitiesFor uses recvId.
            extensions.append(QJsonObject{{QStringLiteral("kind"), remoteExt.value(QLatin1StringView("kind"))},
                                          {QStringLiteral("uri"), remoteExt.value(QLatin1StringView("uri"))},
                                          {QStringLiteral("sendId"), localExt.value(QLatin1StringView("preferredId"))},
                                          {QStringLiteral("recvId"), remoteExt.value(QLatin1StringView("preferredId"))},
                                          {QStringLiteral("encrypt"), localExt.value(QLatin1StringView("preferredEncrypt")).toBool()},
                                          {QStringLiteral("direction"), direction}});
            break;
        }
    }
    return QJsonObject{{QStringLiteral("codecs"), codecs}, {QStringLiteral("headerExtensions"), extensions}};
}

// The receive and send versions list the same codecs and differ only in which one-way header
// extensions they keep.
QJsonObject getRecvRtpCapabilities(const QJsonObject &extended) { return capabilitiesFor(QStringLiteral("recvonly"), extended); }
QJsonObject getSendRtpCapabilities(const QJsonObject &extended) { return capabilitiesFor(QStringLiteral("sendonly"), extended); }

// The kind must be in lower case, as normalizing leaves it. An empty codec list means nothing of
// that kind can be sent.
bool canSend(const QString &kind, const QJsonObject &caps) {
    for (const QJsonValue &c : caps.value(QLatin1StringView("codecs")).toArray())
        if (c.toObject().value(QLatin1StringView("kind")).toString() == kind) return true;
    return false;
}

// Keeps the local codec parameters and all feedback that both sides share.
QJsonObject getSendingRtpParameters(const QString &kind, const QJsonObject &extended) {
    return sendingParameters(kind, extended, false);
}

// Describes the same stream with the remote codec parameters and the reduced bandwidth feedback.
QJsonObject getSendingRemoteRtpParameters(const QString &kind, const QJsonObject &extended) {
    return sendingParameters(kind, extended, true);
}

// Narrows the list to one codec plus its RTX, relying on RTX standing right after its codec. From
// VP8 96, RTX 97, VP9 98, RTX 99, a request for VP9 leaves 98 and 99, and no request leaves 96 and
// 97.
QJsonArray reduceCodecs(const QJsonArray &codecs, const std::optional<QJsonObject> &capabilityCodec) {
    QJsonArray out;
    if (!capabilityCodec) {
        if (codecs.isEmpty()) throw ProtocolError(QStringLiteral("no codec to send"));
        out.append(codecs[0]);
        if (codecs.size() > 1 && isRtx(codecs[1].toObject())) out.append(codecs[1]);
        return out;
    }
    for (qsizetype i = 0; i < codecs.size(); ++i) {
        if (!matchCodecs(codecs[i].toObject(), *capabilityCodec, true)) continue;
        out.append(codecs[i]);
        if (i + 1 < codecs.size() && isRtx(codecs[i + 1].toObject())) out.append(codecs[i + 1]);
        break;
    }
    // A requested codec that is not in the list is an error; there is no fallback to another one.
    if (out.isEmpty()) throw ProtocolError(QStringLiteral("no matching codec found"));
    return out;
}

// Collects codecs and extensions from the audio and video sections, keyed by payload type and id.
// The separate order lists are needed because QHash keeps no order, and the order of codecs
// expresses preference.
QJsonObject extractRtpCapabilities(const sdp::Session &session) {
    QList<int> codecOrder;
    QHash<int, QJsonObject> codecs;
    QList<int> extOrder;
    QHash<int, QJsonObject> extensions;
    for (const sdp::Media &m : session.media) {
        if (m.type != QLatin1StringView("audio") && m.type != QLatin1StringView("video")) continue;
        for (const sdp::Rtp &rtp : m.rtp) {
            QJsonObject codec{{QStringLiteral("kind"), m.type},
                              {QStringLiteral("mimeType"), m.type + QLatin1Char('/') + rtp.codec},
                              {QStringLiteral("preferredPayloadType"), rtp.payload},
                              {QStringLiteral("clockRate"), rtp.rate},
                              {QStringLiteral("parameters"), QJsonObject()},
                              {QStringLiteral("rtcpFeedback"), QJsonArray()}};
            // For audio the third part of the rtpmap value is the channel count: "opus/48000/2"
            // gives 2.
            if (rtp.encoding) codec.insert(QStringLiteral("channels"), *rtp.encoding);
            // A payload type that comes again replaces the stored codec but keeps its first place
            // in the order.
            if (!codecs.contains(rtp.payload)) codecOrder.append(rtp.payload);
            codecs.insert(rtp.payload, codec);
        }
        for (const sdp::Fmtp &fmtp : m.fmtp) {
            if (!codecs.contains(fmtp.payload)) continue;
            QJsonObject parameters;
            for (const auto &[key, text] : sdp::parseParams(fmtp.config)) {
                // A value is a number exactly when it prints back as the same text ("1", "0.5"; not "01").
                bool isNumber = false;
                const double number = text.toDouble(&isNumber);
                // Numbers matter further on: "apt=96" must become the number 96 for the RTX
                // pairing. The profile-level-id is hexadecimal text that may consist of digits
                // alone, so it is kept as text.
                if (isNumber && paramText(number) == text && key != QLatin1StringView("profile-level-id"))
                    parameters.insert(key, number);
                else parameters.insert(key, text);
            }
            // The parameters are replaced as a whole, so with two fmtp lines for one payload type
            // the later one counts.
            codecs[fmtp.payload].insert(QStringLiteral("parameters"), parameters);
        }
        for (const sdp::RtcpFb &fb : m.rtcpFb) {
            QJsonObject feedback{{QStringLiteral("type"), fb.type}};
            if (fb.subtype && !fb.subtype->isEmpty()) feedback.insert(QStringLiteral("parameter"), *fb.subtype);
            if (fb.payload != QLatin1StringView("*")) {
                const int pt = fb.payload.toInt();
                if (!codecs.contains(pt)) continue;
                QJsonArray list = codecs[pt].value(QLatin1StringView("rtcpFeedback")).toArray();
                list.append(feedback);
                codecs[pt].insert(QStringLiteral("rtcpFeedback"), list);
            } else {
                // A "*" line applies to every codec of this kind read so far, except RTX, which
                // carries no feedback of its own.
                for (int pt : codecOrder) {
                    QJsonObject &codec = codecs[pt];
                    if (codec.value(QLatin1StringView("kind")).toString() != m.type || isRtx(codec)) continue;
                    QJsonArray list = codec.value(QLatin1StringView("rtcpFeedback")).toArray();
                    list.append(feedback);
                    codec.insert(QStringLiteral("rtcpFeedback"), list);
                }
            }
        }
        for (const sdp::Ext &ext : m.ext) {
            // A repeated id keeps its first place but takes the kind and uri of the later section.
            if (!extensions.contains(ext.value)) extOrder.append(ext.value);
            extensions.insert(ext.value, QJsonObject{{QStringLiteral("kind"), m.type},
                                                     {QStringLiteral("uri"), ext.uri},
                                                     {QStringLiteral("preferredId"), ext.value}});
        }
    }
    QJsonArray codecList, extList;
    for (int pt : codecOrder) codecList.append(codecs.value(pt));
    for (int id : extOrder) extList.append(extensions.value(id));
    return QJsonObject{{QStringLiteral("codecs"), codecList}, {QStringLiteral("headerExtensions"), extList}};
}

// Reads the capabilities of a local SDP and makes sure Opus lists plain nack. Without that entry,
// reduceRtcpFeedback would drop nack for Opus even when the remote side supports it.
QJsonObject localRtpCapabilities(const sdp::Session &session) {
    QJsonObject caps = extractRtpCapabilities(session);
    validateAndNormalizeRtpCapabilities(caps);
    QJsonArray codecs = caps.value(QLatin1StringView("codecs")).toArray();
    for (qsizetype i = 0; i < codecs.size(); ++i) {
        QJsonObject codec = codecs[i].toObject();
        const QString mime = lowerMime(codec);
        if (mime != QLatin1StringView("audio/opus") && mime != QLatin1StringView("audio/multiopus")) continue;
        QJsonArray feedback = codec.value(QLatin1StringView("rtcpFeedback")).toArray();
        bool hasNack = false;
        // Only nack with an empty parameter counts; "nack pli" is a different feedback and does
        // not satisfy the check.
        for (const QJsonValue &fb : feedback)
            hasNack = hasNack || (fb.toObject().value(QLatin1StringView("type")) == QJsonValue(QStringLiteral("nack")) &&
                                  fb.toObject().value(QLatin1StringView("parameter")).toString().isEmpty());
        if (hasNack) continue;
        // This entry has no parameter key although normalizing has already run; reduceRtcpFeedback
        // reads the missing key as empty, so it still matches.
        feedback.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("nack")}});
        codec.insert(QStringLiteral("rtcpFeedback"), feedback);
        codecs[i] = codec;
    }
    caps.insert(QStringLiteral("codecs"), codecs);
    return caps;
}

// Session-level values win, and each missing one is filled on its own, so the setup can come from
// the session and the fingerprint from a media section.
QJsonObject extractDtlsParameters(const sdp::Session &session) {
    std::optional<QString> setup = session.setup;
    std::optional<sdp::Fingerprint> fingerprint = session.fingerprint;
    if (!setup || !fingerprint) {
        for (const sdp::Media &m : session.media) {
            // Port 0 marks a section as rejected or disabled in SDP. Only the first section with
            // another port is consulted, even if it lacks one of the values.
            if (m.port == 0) continue;
            if (!setup) setup = m.setup;
            if (!fingerprint) fingerprint = m.fingerprint;
            break;
        }
    }
    if (!setup) throw ProtocolError(QStringLiteral("no a=setup found at SDP session or media level"));
    if (!fingerprint) throw ProtocolError(QStringLiteral("no a=fingerprint found at SDP session or media level"));
    QJsonObject out{{QStringLiteral("fingerprints"), QJsonArray{QJsonObject{{QStringLiteral("algorithm"), fingerprint->type},
                                                                            {QStringLiteral("value"), fingerprint->hash}}}}};
    // The active side opens the DTLS handshake and so is the client, the passive side waits as the
    // server, and "actpass" leaves the choice open. Any other value leaves the role out of the
    // result.
    if (*setup == QLatin1StringView("active")) out.insert(QStringLiteral("role"), QStringLiteral("client"));
    else if (*setup == QLatin1StringView("passive")) out.insert(QStringLiteral("role"), QStringLiteral("server"));
    else if (*setup == QLatin1StringView("actpass")) out.insert(QStringLiteral("role"), QStringLiteral("auto"));
    return out;
}

// The first cname line decides; an empty string means there is none.
QString getCname(const sdp::Media &offerMedia) {
    for (const sdp::Ssrc &s : offerMedia.ssrcs)
        if (s.attribute == QLatin1StringView("cname")) return s.value.value_or(QString());
    return QString();
}

// Gives one encoding per media stream, with its retransmission SSRC attached. SSRCs 111 and 222
// with the group "FID 111 222" become a single encoding of 111 with RTX 222.
QJsonArray getRtpEncodings(const sdp::Media &offerMedia, const QJsonArray &codecs) {
    QList<qint64> ssrcs;
    // An SSRC usually has several attribute lines, so repeats are skipped, as is an id of 0.
    for (const sdp::Ssrc &s : offerMedia.ssrcs)
        if (s.id && !ssrcs.contains(s.id)) ssrcs.append(s.id);
    if (ssrcs.isEmpty()) throw ProtocolError(QStringLiteral("no a=ssrc lines found"));
    QList<std::pair<qint64, std::optional<qint64>>> pairs;
    for (const sdp::SsrcGroup &group : offerMedia.ssrcGroups) {
        // FID ties a stream to its retransmission stream; groups with other semantics are ignored.
        if (group.semantics != QLatin1StringView("FID")) continue;
        const QStringList ids = group.ssrcs.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const qint64 ssrc = ids.value(0).toLongLong();
        // value() gives an empty string past the end, which converts to 0. A group with a single
        // id thus has RTX 0, which is filtered out when the encoding is built.
        const qint64 rtx = ids.value(1).toLongLong();
        if (!ssrcs.contains(ssrc)) continue;
        // Both ids leave the list: the stream so that a repeated group is skipped, the RTX so that
        // it does not become an encoding of its own below.
        ssrcs.removeAll(ssrc);
        ssrcs.removeAll(rtx);
        pairs.append({ssrc, rtx});
    }
    // What remains belongs to no FID group and is sent without RTX. These streams come after the
    // paired ones.
    for (qint64 ssrc : ssrcs) pairs.append({ssrc, std::nullopt});
    QJsonArray encodings;
    for (const auto &[ssrc, rtx] : pairs) {
        QJsonObject encoding{{QStringLiteral("ssrc"), ssrc}};
        // More than one codec means that reduceCodecs kept an RTX codec beside the media codec;
        // with a single codec the RTX SSRC would have no payload type to use.
        if (rtx && *rtx && codecs.size() > 1) encoding.insert(QStringLiteral("rtx"), QJsonObject{{QStringLiteral("ssrc"), *rtx}});
        encodings.append(encoding);
    }
    return encodings;
}

// Carries the stereo setting of the offered Opus codec into the answer, in place. In an offer,
// sprop-stereo says what the sender will send; in the answer, stereo says what the receiver wants,
// so the one is written as the other.
void applyCodecParameters(const QJsonObject &offerRtpParameters, sdp::Media &answerMedia) {
    for (const QJsonValue &value : offerRtpParameters.value(QLatin1StringView("codecs")).toArray()) {
        const QJsonObject codec = value.toObject();
        if (lowerMime(codec) != QLatin1StringView("audio/opus")) continue;
        const int pt = codec.value(QLatin1StringView("payloadType")).toInt();
        bool present = false;
        for (const sdp::Rtp &rtp : answerMedia.rtp) present = present || rtp.payload == pt;
        // The answer may have refused this payload type, and an fmtp line without its rtpmap would
        // refer to nothing.
        if (!present) continue;
        sdp::Fmtp *fmtp = nullptr;
        for (sdp::Fmtp &f : answerMedia.fmtp)
            if (f.payload == pt) fmtp = &f;
        if (!fmtp) {
            answerMedia.fmtp.append(sdp::Fmtp{pt, QString()});
            // The pointer is taken after the append, which may move the list's elements.
            fmtp = &answerMedia.fmtp.last();
        }
        QList<std::pair<QString, QString>> parameters = sdp::parseParams(fmtp->config);
        const QJsonValue sprop = codec.value(QLatin1StringView("parameters")).toObject().value(QLatin1StringView("sprop-stereo"));
        // Without sprop-stereo in the offer, any stereo value already in the answer stays as it
        // is.
        if (!sprop.isUndefined()) {
            // Going through paramText lets the number 1 and the text "1" both give "1".
            const QString stereo = paramText(sprop).toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0");
            bool replaced = false;
            for (auto &[key, text] : parameters)
                if (key == QLatin1StringView("stereo")) {
                    text = stereo;
                    replaced = true;
                }
            if (!replaced) parameters.append({QStringLiteral("stereo"), stereo});
        }
        // The line is put together again from all its parameters, so the others survive:
        // "minptime=10;useinbandfec=1" with sprop-stereo 1 becomes
        // "minptime=10;useinbandfec=1;stereo=1".
        QStringList parts;
        for (const auto &[key, text] : parameters) parts << key + QLatin1Char('=') + text;
        fmtp->config = parts.join(QLatin1Char(';'));
    }
}

} // namespace vintorra::sfu
