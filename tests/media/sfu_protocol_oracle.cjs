'use strict';
// Recomputes, with mediasoup's own client library, what this client's SFU protocol layer computed
// on the same inputs, and reports every difference. Input (JSON file): the router's capabilities,
// the probe offer and the device's receive capabilities, and the records of a send and a receive
// transport (local offers, codec options, what went to the service, the SDP given to webrtcbin).
const fs = require('fs');
const path = require('path');
const util = require('util');

const modules = path.join(process.env.VINTORRA_SFU_DIR, 'node_modules');
const lib = path.join(modules, 'mediasoup-client', 'lib');
const ortc = require(path.join(lib, 'ortc.js'));
const { RemoteSdp } = require(path.join(lib, 'handlers', 'sdp', 'RemoteSdp.js'));
const sdpCommonUtils = require(path.join(lib, 'handlers', 'sdp', 'commonUtils.js'));
const sdpUnifiedPlanUtils = require(path.join(lib, 'handlers', 'sdp', 'unifiedPlanUtils.js'));
const ortcUtils = require(path.join(lib, 'handlers', 'ortc', 'utils.js'));
const sdpTransform = require(path.join(modules, 'sdp-transform'));

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const mismatches = [];
const plain = (x) => JSON.parse(JSON.stringify(x));

function same(what, ours, theirs) {
  if (!util.isDeepStrictEqual(plain(ours), plain(theirs)))
    mismatches.push({ what, ours: plain(ours), theirs: plain(theirs) });
}

// An SDP as comparable data: the origin line and the order of codec parameters do not count.
function sdpShape(text) {
  const object = sdpTransform.parse(text);
  delete object.origin;
  for (const m of object.media || []) {
    for (const f of m.fmtp || []) f.config = sdpTransform.parseParams(f.config);
  }
  return object;
}

function localCapabilities(sdpObject) {
  const caps = sdpCommonUtils.extractRtpCapabilities({ sdpObject });
  ortc.validateAndNormalizeRtpCapabilities(caps);
  ortcUtils.addNackSupportForOpus(caps);
  return caps;
}

const router = plain(input.routerRtpCapabilities);
ortc.validateAndNormalizeRtpCapabilities(router);

// The device.
{
  const native = localCapabilities(sdpTransform.parse(input.probeOffer));
  const recv = ortc.getRecvRtpCapabilities(ortc.getExtendedRtpCapabilities(native, router, false));
  ortc.validateAndNormalizeRtpCapabilities(recv);
  same('device receive capabilities', input.recvRtpCapabilities, recv);
}

// The send transport, step by step on one remote SDP.
{
  const t = input.send;
  const remoteSdp = new RemoteSdp({ iceParameters: t.iceParameters, iceCandidates: t.iceCandidates, dtlsParameters: plain(t.dtlsParameters) });
  t.records.forEach((record, i) => {
    const local = sdpTransform.parse(record.localSdp);
    const extended = ortc.getExtendedRtpCapabilities(localCapabilities(local), router, false);
    const sending = ortc.getSendingRtpParameters(record.kind, extended);
    sending.codecs = ortc.reduceCodecs(sending.codecs);
    const sendingRemote = ortc.getSendingRemoteRtpParameters(record.kind, extended);
    sendingRemote.codecs = ortc.reduceCodecs(sendingRemote.codecs);
    if (i === 0) {
      const dtls = sdpCommonUtils.extractDtlsParameters({ sdpObject: local });
      dtls.role = 'client';
      remoteSdp.updateDtlsRole('server');
      same(`send ${i}: dtls parameters`, record.dtlsParameters, dtls);
    }
    const { idx, reuseMid } = remoteSdp.getNextMediaSectionIdx();
    const offerMediaObject = local.media[idx];
    sending.mid = String(offerMediaObject.mid);
    sending.rtcp.cname = sdpCommonUtils.getCname({ offerMediaObject });
    sending.msid = record.rtpParameters.msid;
    sending.encodings = sdpUnifiedPlanUtils.getRtpEncodings({ offerMediaObject, codecs: sending.codecs });
    remoteSdp.send({ offerMediaObject, reuseMid, offerRtpParameters: sending, answerRtpParameters: sendingRemote,
                     codecOptions: record.codecOptions });
    same(`send ${i}: rtp parameters of "voice.produce"`, record.rtpParameters, sending);
    same(`send ${i}: answer SDP`, sdpShape(record.remoteSdp), sdpShape(remoteSdp.getSdp()));
  });
}

// The receive transport.
{
  const t = input.recv;
  const remoteSdp = new RemoteSdp({ iceParameters: t.iceParameters, iceCandidates: t.iceCandidates, dtlsParameters: plain(t.dtlsParameters) });
  t.records.forEach((record, i) => {
    remoteSdp.receive({ mid: record.rtpParameters.mid ?? String(i), kind: record.kind, offerRtpParameters: record.rtpParameters,
                        streamId: record.streamId, trackId: record.trackId });
    same(`receive ${i}: offer SDP`, sdpShape(record.remoteSdp), sdpShape(remoteSdp.getSdp()));
  });
}

process.stdout.write(JSON.stringify({ checked: true, mismatches }));
