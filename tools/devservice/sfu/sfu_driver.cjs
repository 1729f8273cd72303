'use strict';
// Drives a mediasoup SFU for the devservice's voice family: one worker, one router per room,
// WebRTC transports on loopback. Speaks JSON lines on stdin/stdout:
//   in:  {"id": 1, "method": "createRoom", "params": {...}}
//   out: {"id": 1, "result": {...}} or {"id": 1, "error": "text"}
// It ends when its standard input closes, so it never outlives the devservice.
const path = require('path');
const readline = require('readline');

const sfuDir = process.env.VINTORRA_SFU_DIR;
if (!sfuDir) {
  process.stderr.write('VINTORRA_SFU_DIR is not set\n');
  process.exit(2);
}
const mediasoup = require(path.join(sfuDir, 'node_modules', 'mediasoup'));

const mediaCodecs = [
  { kind: 'audio', mimeType: 'audio/opus', clockRate: 48000, channels: 2 },
  { kind: 'video', mimeType: 'video/VP8', clockRate: 90000, parameters: {} },
];
const listenIp = process.env.VINTORRA_SFU_LISTEN_IP || '127.0.0.1';

let worker;
const routers = new Map();     // roomId -> router
const transports = new Map();  // transportId -> transport
const producers = new Map();   // producerId -> producer
const consumers = new Map();   // consumerId -> consumer
const peers = new Map();       // peerId -> Set(transportId)

function transportParams(t) {
  return { id: t.id, iceParameters: t.iceParameters, iceCandidates: t.iceCandidates, dtlsParameters: t.dtlsParameters };
}

function need(map, id, what) {
  const found = map.get(id);
  if (!found) throw new Error(`unknown ${what} ${id}`);
  return found;
}

const methods = {
  async createRoom({ roomId }) {
    let router = routers.get(roomId);
    if (!router) {
      router = await worker.createRouter({ mediaCodecs });
      routers.set(roomId, router);
    }
    return { rtpCapabilities: router.rtpCapabilities };
  },
  async closeRoom({ roomId }) {
    const router = routers.get(roomId);
    if (router) router.close();
    routers.delete(roomId);
    return {};
  },
  async createTransports({ roomId, peerId }) {
    const router = need(routers, roomId, 'room');
    const make = () => router.createWebRtcTransport({
      listenInfos: [{ protocol: 'udp', ip: listenIp }], enableUdp: true, enableTcp: false, preferUdp: true,
    });
    const send = await make();
    const recv = await make();
    for (const t of [send, recv]) {
      transports.set(t.id, t);
      if (!peers.has(peerId)) peers.set(peerId, new Set());
      peers.get(peerId).add(t.id);
    }
    return { send: transportParams(send), recv: transportParams(recv) };
  },
  async connectTransport({ transportId, dtlsParameters }) {
    await need(transports, transportId, 'transport').connect({ dtlsParameters });
    return {};
  },
  async produce({ transportId, kind, rtpParameters, appData }) {
    const producer = await need(transports, transportId, 'transport').produce({ kind, rtpParameters, appData: appData || {} });
    producers.set(producer.id, producer);
    producer.on('transportclose', () => producers.delete(producer.id));
    return { producerId: producer.id };
  },
  async consume({ transportId, producerId, rtpCapabilities }) {
    const transport = need(transports, transportId, 'transport');
    const router = [...routers.values()].find((r) => r.canConsume({ producerId, rtpCapabilities }));
    if (!router) throw new Error('cannot consume this producer with these capabilities');
    const consumer = await transport.consume({ producerId, rtpCapabilities, paused: true });
    consumers.set(consumer.id, consumer);
    const forget = () => consumers.delete(consumer.id);
    consumer.on('transportclose', forget);
    consumer.on('producerclose', forget);
    return { consumerId: consumer.id, producerId, kind: consumer.kind, rtpParameters: consumer.rtpParameters };
  },
  async resumeConsumer({ consumerId }) {
    await need(consumers, consumerId, 'consumer').resume();
    return {};
  },
  async pauseProducer({ producerId }) {
    await need(producers, producerId, 'producer').pause();
    return {};
  },
  async resumeProducer({ producerId }) {
    await need(producers, producerId, 'producer').resume();
    return {};
  },
  async closeProducer({ producerId }) {
    const producer = producers.get(producerId);
    if (producer) producer.close();
    producers.delete(producerId);
    return {};
  },
  async closePeer({ peerId }) {
    for (const id of peers.get(peerId) || []) {
      const t = transports.get(id);
      if (t) t.close();
      transports.delete(id);
    }
    peers.delete(peerId);
    return {};
  },
  async stats() {
    return { routers: routers.size, transports: transports.size, producers: producers.size, consumers: consumers.size };
  },
};

function reply(message) {
  process.stdout.write(JSON.stringify(message) + '\n');
}

async function main() {
  const workerBin = process.env.MEDIASOUP_WORKER_BIN || path.join(sfuDir, 'mediasoup-worker');
  worker = await mediasoup.createWorker({
    logLevel: 'warn', rtcMinPort: Number(process.env.VINTORRA_SFU_MIN_PORT || 40000),
    rtcMaxPort: Number(process.env.VINTORRA_SFU_MAX_PORT || 49999), workerBin,
  });
  worker.on('died', () => {
    process.stderr.write('mediasoup worker died\n');
    process.exit(3);
  });
  reply({ event: 'ready', version: mediasoup.version });
  const lines = readline.createInterface({ input: process.stdin });
  // Requests run one after the other, in the order they came.
  let chain = Promise.resolve();
  const handle = async (line) => {
    let request;
    try {
      request = JSON.parse(line);
    } catch (error) {
      return;
    }
    const method = methods[request.method];
    if (!method) return reply({ id: request.id, error: `unknown method ${request.method}` });
    try {
      reply({ id: request.id, result: await method(request.params || {}) });
    } catch (error) {
      reply({ id: request.id, error: String(error && error.message ? error.message : error) });
    }
  };
  lines.on('line', (line) => {
    chain = chain.then(() => handle(line));
  });
  lines.on('close', () => {
    chain.then(() => {
      worker.close();
      process.exit(0);
    });
  });
}

main().catch((error) => {
  process.stderr.write(`SFU driver failed: ${error && error.stack ? error.stack : error}\n`);
  process.exit(1);
});
