/*
 * Runs a real call between two parties, then has a Node script check the negotiation it recorded.
 * Ann sends audio and video and bob receives them; their transports' records, the join replies and
 * the device's capabilities go into one temporary JSON file. The script takes that file's path as
 * its argument and prints a JSON report, and each mismatch in it becomes a test failure.
 */
#include "call_media_fixture.h"

#include <QProcess>
#include <QTemporaryFile>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

QJsonObject transportJson(const QJsonObject &joinTransport) {
    // The join reply holds these values as JSON text inside strings, so each is parsed a second
    // time. Text that does not parse gives an empty object or array, not an error.
    auto parse = [](const QJsonValue &text) { return QJsonDocument::fromJson(text.toString().toUtf8()); };
    return QJsonObject{{"iceParameters", parse(joinTransport.value("ice_parameters")).object()},
                       {"iceCandidates", parse(joinTransport.value("ice_candidates")).array()},
                       {"dtlsParameters", parse(joinTransport.value("dtls_parameters")).object()}};
}

QJsonArray recordsOf(const QList<gstmedia::SfuNegotiationRecord> &records) {
    QJsonArray out;
    for (const auto &r : records)
        out.append(QJsonObject{{"kind", r.kind},
                               {"localSdp", r.localSdp},
                               {"codecOptions", r.codecOptions},
                               {"rtpParameters", r.rtpParameters},
                               {"remoteSdp", r.remoteSdp},
                               {"dtlsParameters", r.dtlsParameters},
                               {"streamId", r.streamId},
                               {"trackId", r.trackId}});
    return out;
}

} // namespace

// The SDP this client builds from the SFU's parameters, and the parameters it sends back, are what
// mediasoup's own client library computes from the same inputs (run in Node on the test's records).
TEST_F(CallMediaFixture, TheProtocolLayerAgreesWithTheSfusClientLibrary) {
    auto ann = party(QStringLiteral("ann"), 440.0);
    auto bob = party(QStringLiteral("bob"), 660.0);
    const QJsonObject annJoin = setUp(*ann, runTask(ann->voice->createRoom(QStringLiteral("conv-oracle"))));
    runTask(ann->media->produceAudio(), 20000);
    runTask(ann->media->produceVideo(0), 20000);
    const QJsonObject bobJoin = setUp(*bob, runTask(bob->voice->joinRoom(ann->roomId)));
    ASSERT_EQ(bob->media->remoteStreams().size(), 2);

    // The records are read through the concrete GStreamer types; a cast to the wrong type gives
    // null, which the assertion below catches before use.
    auto *send = dynamic_cast<gstmedia::GstSendTransport *>(ann->client->sendTransport().get());
    auto *recv = dynamic_cast<gstmedia::GstRecvTransport *>(bob->client->recvTransport().get());
    auto *device = dynamic_cast<gstmedia::GstSfuDevice *>(bob->client->sfuDevice().get());
    ASSERT_TRUE(send && recv && device);
    // One record for each of ann's two tracks, on the sending and on the receiving side.
    ASSERT_EQ(send->records().size(), 2);
    ASSERT_EQ(recv->records().size(), 2);

    QJsonObject sendSide = transportJson(annJoin.value("send_transport").toObject());
    sendSide.insert("records", recordsOf(send->records()));
    QJsonObject recvSide = transportJson(bobJoin.value("recv_transport").toObject());
    recvSide.insert("records", recordsOf(recv->records()));
    const QJsonObject input{
        {"routerRtpCapabilities", QJsonDocument::fromJson(annJoin.value("rtp_capabilities").toString().toUtf8()).object()},
        {"probeOffer", device->probeOffer()},
        {"recvRtpCapabilities", device->rtpCapabilities()},
        {"send", sendSide},
        {"recv", recvSide}};
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(QJsonDocument(input).toJson());
    // Node reads the file from another process, so buffered data has to be written out first.
    file.flush();

    QProcess node;
    // Setting an environment replaces the inherited one, so it starts from a copy of the system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VINTORRA_SFU_DIR", devservice::SfuDriver::defaultSfuDir());
    node.setProcessEnvironment(environment);
    node.start("node", {QStringLiteral(VINTORRA_TEST_SOURCE_DIR "/media/sfu_protocol_oracle.cjs"), file.fileName()});
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QJsonObject report = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    // Output that is not a JSON object would parse to an empty report with no mismatches, and the
    // test would pass without this check.
    ASSERT_TRUE(report.value("checked").toBool());
    // These failures do not stop the test, so every mismatch is printed and both resets still run.
    for (const QJsonValue &mismatch : report.value("mismatches").toArray())
        ADD_FAILURE() << QJsonDocument(mismatch.toObject()).toJson().toStdString();

    runTask(bob->media->reset());
    runTask(ann->media->reset());
}
