#pragma once

#include "domain/services/rtc_media_client.h"

#include <QObject>
#include <QStringList>

#include <functional>

#include <memory>

namespace vintorra {

class Clock;
class LoggerInterface;

// What the call's media needs to run on GStreamer, without GStreamer's headers: the program makes
// its media engine through this, the media tests and benchmarks with test sources.
struct CallMediaOptions {
    // Test tone and test picture instead of the microphone and camera.
    bool testSources = false;
    double testToneHz = 440.0;
    // The test picture: a white ball moving over this colour (0xRRGGBB), so a view of it can be
    // told by its pixels.
    quint32 testPictureRgb = 0x2a6fdb;
    // The second test camera's colour, which switching the camera brings.
    quint32 secondTestPictureRgb = 0xe0892b;
    // Empty: the platform's default audio output.
    QString audioSink;
    // Empty: every address of the machine.
    QStringList iceLocalAddresses;
};

// The media client of calls with the WebRTC engine and the SFU device factory it drives, which
// live exactly as long as it.
class CallMediaEngine {
public:
    virtual ~CallMediaEngine() = default;
    virtual RtcMediaClient &client() = 0;
    // Calls `follow`, in `context`'s lifetime, with every audio output the user picks for the call's
    // sound (its device id; empty: the default output).
    virtual void followAudioOutput(QObject *context, std::function<void(const QString &deviceId)> follow) = 0;
};

// Starts GStreamer's one-time initialisation (its plug-in registry) on a worker thread, so that the
// call engine made while the registry is filled finds it done instead of doing it on the UI thread
// before the first frame. Whoever needs GStreamer earlier waits for it to finish, as before.
void startGstInitialisationInBackground();

std::unique_ptr<CallMediaEngine> createGstCallMedia(const CallMediaOptions &options, const LoggerInterface &logger,
                                                    Clock &clock);

} // namespace vintorra
