// Microphones, outputs and cameras coming and going reach the engine's device-change signal. A
// device provider of the test's own stands in for the sound server and the cameras this machine
// lacks.
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "support/async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// GObject treats a pointer to this struct as a pointer to its GstDevice, so the parent has to stay
// the first member.
struct MonitoredTestDevice {
    GstDevice parent;
};
struct MonitoredTestDeviceClass {
    GstDeviceClass parent_class;
};
// The macro generates monitored_test_device_get_type() and expects an init and a class_init
// function under these exact names, so both must exist even though they have nothing to set up.
G_DEFINE_TYPE(MonitoredTestDevice, monitored_test_device, GST_TYPE_DEVICE)
void monitored_test_device_class_init(MonitoredTestDeviceClass *) {}
void monitored_test_device_init(MonitoredTestDevice *) {}

struct MonitoredTestProvider {
    GstDeviceProvider parent;
};
struct MonitoredTestProviderClass {
    GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(MonitoredTestProvider, monitored_test_provider, GST_TYPE_DEVICE_PROVIDER)
void monitored_test_provider_class_init(MonitoredTestProviderClass *klass) {
    auto *provider = GST_DEVICE_PROVIDER_CLASS(klass);
    // With nothing to open, start reports success at once. That success is what makes
    // gst_device_provider_is_started() turn true, which the test waits for.
    provider->start = [](GstDeviceProvider *) -> gboolean { return TRUE; };
    provider->stop = [](GstDeviceProvider *) {};
    gst_device_provider_class_set_static_metadata(provider, "Vintorra test devices", "Audio/Sink", "Devices a test adds",
                                                  "Vintorra");
}
void monitored_test_provider_init(MonitoredTestProvider *) {}

// Returns a floating reference, which the provider takes over when the device is added. The device
// holds its own reference to the caps, so the local one is dropped here.
GstDevice *testHeadset(const char *name) {
    GstCaps *caps = gst_caps_new_empty_simple("audio/x-raw");
    auto *device = GST_DEVICE(g_object_new(monitored_test_device_get_type(), "display-name", name, "device-class", "Audio/Sink",
                                           "caps", caps, nullptr));
    gst_caps_unref(caps);
    return device;
}

TEST(GstDeviceMonitorTest, AnArrivingAndALeavingOutputAreReported) {
    gstmedia::ensureGstInitialised();
    // The type has to be registered before the engine exists, so that the engine's watching can
    // find it.
    ASSERT_TRUE(gst_device_provider_register(nullptr, "vintorratestdevices", GST_RANK_PRIMARY, monitored_test_provider_get_type()));
    // A factory hands out one shared provider, so devices added to this object are seen by whoever
    // else started it.
    GstDeviceProvider *provider = gst_device_provider_factory_get_by_name("vintorratestdevices");
    ASSERT_NE(provider, nullptr);

    gstmedia::GstMediaOptions options;
    options.testSources = true;
    gstmedia::GstWebRtcEngine engine(options);
    int changes = 0;
    QObject::connect(&engine, &WebRtcEngine::deviceChange, [&changes] { ++changes; });
    // The engine starts watching on a thread of its own: what comes before it watches is no change.
    ASSERT_TRUE(spinUntil([&] { return gst_device_provider_is_started(provider); }));

    GstDevice *headset = testHeadset("USB headset");
    // The provider sinks the floating reference and lets go on removal. This second one keeps the
    // headset valid until the final unref.
    gst_object_ref(headset);
    gst_device_provider_device_add(provider, headset);
    EXPECT_TRUE(spinUntil([&] { return changes == 1; })) << "arrival";
    gst_device_provider_device_remove(provider, headset);
    EXPECT_TRUE(spinUntil([&] { return changes == 2; })) << "removal";
    gst_object_unref(headset);
    gst_object_unref(provider);
}

} // namespace
