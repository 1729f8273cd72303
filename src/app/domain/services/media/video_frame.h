#pragma once

#include <QMutex>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace vintorra {

// One decoded picture, 32 bits a pixel in the byte order B, G, R, x (a 0xffRRGGBB word on this
// little-endian machine). The pixels are the decoder's own memory, kept alive by `owner`, so a
// frame crosses from the streaming thread to the scene graph without being copied.
struct VideoFrame {
    std::shared_ptr<const void> owner;
    const uchar *pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;

    bool isValid() const { return pixels && width > 0 && height > 0 && bytesPerLine >= width * 4; }
};

// The latest frame of a stream, between the thread that decodes and the view that draws. A frame
// the view has not taken when the next arrives is replaced (counted as dropped): a view that falls
// behind shows the newest picture, never a queue of old ones. The wake-up runs when a frame lands
// in an empty slot, on the publishing thread and under the slot's lock, so a view that clears it
// before going away is never called afterwards. One view is woken: the one that set its wake-up
// last; an earlier view clearing its own leaves the later one's in place.
class VideoFrameSlot {
public:
    void publish(VideoFrame frame);
    std::optional<VideoFrame> take();
    void setWakeup(const void *owner, std::function<void()> wakeup);
    void clearWakeup(const void *owner);

    qint64 published() const;
    qint64 dropped() const;

private:
    mutable QMutex m_mutex;
    std::optional<VideoFrame> m_pending;
    std::function<void()> m_wakeup;
    const void *m_wakeupOwner = nullptr;
    qint64 m_published = 0;
    qint64 m_dropped = 0;
};

} // namespace vintorra
