#pragma once

#include "core/events/event_bus.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/services/snack_bar_service.h"

#include "support/fake_attachment_files.h"
#include "support/fake_audio_player.h"
#include "support/fake_file_reveal.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vintorra::testing {

// What the attachment views stand on, all fake: the shared player (the last one it made is
// `player`), the file service, the folder opener, the notices and a folder for cached copies.
struct AttachmentViewFakes {
    ManualClock clock;
    EventBus bus;
    FakeAudioPlayer *player = nullptr;
    MediaPlaybackService playback{bus, [this] {
                                      auto p = std::make_unique<FakeAudioPlayer>();
                                      player = p.get();
                                      return p;
                                  }};
    FakeAttachmentFiles files;
    FakeFileReveal reveal;
    SnackBarService snackBar{clock};
    QTemporaryDir dir;

    // A local copy of the file `id` holding `bytes`, handed out by the fake file service.
    QString cached(const QString &id, const QByteArray &bytes) {
        const QString path = dir.filePath("cache-" + id);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        files.paths.insert(id, path);
        return path;
    }
};

} // namespace vintorra::testing
