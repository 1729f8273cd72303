// The latest-frame mailbox between the decoding thread and the drawing view: newer frames replace
// untaken ones (counted), the view is woken once per empty-to-full change, and frames published on
// another thread arrive in order with every one either taken or counted as dropped.
#include "domain/services/media/video_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace vintorra;

namespace {

// A frame whose first pixel word carries its number.
VideoFrame numberedFrame(quint32 number) {
    auto pixels = std::make_shared<std::array<quint32, 4>>();
    pixels->fill(number);
    VideoFrame frame;
    frame.pixels = reinterpret_cast<const uchar *>(pixels->data());
    frame.width = 2;
    frame.height = 2;
    frame.bytesPerLine = 8;
    frame.owner = pixels;
    return frame;
}

quint32 numberOf(const VideoFrame &frame) { return *reinterpret_cast<const quint32 *>(frame.pixels); }

TEST(VideoFrameSlot, KeepsTheLatestFrameAndWakesOncePerEmptySlot) {
    VideoFrameSlot slot;
    int wakeups = 0;
    slot.setWakeup(&slot, [&] { ++wakeups; });
    EXPECT_FALSE(slot.take().has_value());

    slot.publish(numberedFrame(1));
    slot.publish(numberedFrame(2));
    slot.publish(numberedFrame(3));
    EXPECT_EQ(wakeups, 1) << "a view that has not taken the frame yet is not woken again";
    const std::optional<VideoFrame> taken = slot.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(numberOf(*taken), 3u);
    EXPECT_FALSE(slot.take().has_value());
    EXPECT_EQ(slot.published(), 3);
    EXPECT_EQ(slot.dropped(), 2);

    slot.publish(numberedFrame(4));
    EXPECT_EQ(wakeups, 2);

    // A frame without pixels is not a picture: nothing changes.
    slot.publish(VideoFrame{});
    EXPECT_EQ(slot.published(), 4);
    EXPECT_EQ(numberOf(*slot.take()), 4u);
}

TEST(VideoFrameSlot, OnlyTheViewThatSetTheWakeUpClearsIt) {
    VideoFrameSlot slot;
    int older = 0, later = 0;
    const int olderView = 0, laterView = 0;
    slot.setWakeup(&olderView, [&] { ++older; });
    slot.setWakeup(&laterView, [&] { ++later; });
    slot.clearWakeup(&olderView);
    slot.publish(numberedFrame(1));
    EXPECT_EQ(older, 0);
    EXPECT_EQ(later, 1);
    slot.take();
    slot.clearWakeup(&laterView);
    slot.publish(numberedFrame(2));
    EXPECT_EQ(later, 1);
}

TEST(VideoFrameSlot, FramesFromAnotherThreadArriveInOrderAndNoneIsLost) {
    VideoFrameSlot slot;
    constexpr quint32 kFrames = 20000;
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        for (quint32 i = 1; i <= kFrames; ++i) slot.publish(numberedFrame(i));
        done = true;
    });
    quint32 last = 0;
    qint64 taken = 0;
    bool ordered = true;
    while (!done || slot.published() < kFrames) {
        if (const std::optional<VideoFrame> frame = slot.take()) {
            ordered = ordered && numberOf(*frame) > last;
            last = numberOf(*frame);
            ++taken;
        }
    }
    decoder.join();
    if (const std::optional<VideoFrame> frame = slot.take()) {
        last = numberOf(*frame);
        ++taken;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, kFrames) << "the last frame is always there to take";
    EXPECT_EQ(taken + slot.dropped(), qint64(kFrames));
}

} // namespace
