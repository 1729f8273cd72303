#pragma once

#include <QVariantList>

namespace vintorra::mutedurations {

// The mute durations offered wherever a space or a conversation is muted, as {"label", "seconds"}
// maps: "15 минут" … "24 часа", then "Пока не включу обратно" (0 seconds: until lifted).
QVariantList options();

} // namespace vintorra::mutedurations
