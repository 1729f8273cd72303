#pragma once

#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "presentation/services/media_playback_service.h"
#include "presentation/providers/messages/message_list_model.h"
#include "presentation/services/snack_bar_service.h"
#include "presentation/widgets/messages/timeline_model.h"

#include "support/borrowed.h"
#include "support/fake_attachment_files.h"
#include "support/fake_audio_player.h"
#include "support/fake_file_reveal.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vintorra::testing {

// The attachment groups of one message as the timeline hands them to its attachment views.
inline QVariant attachmentGroupsOf(const Message &message) {
    MessageListModel list;
    list.resetTo({message});
    TimelineModel timeline;
    timeline.setMessages(&list);
    return timeline.data(timeline.index(0, 0), TimelineModel::AttachmentGroupsRole);
}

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

    // Into the registry, for views QML makes: every fake above, borrowed (the registry does not own them).
    void registerInto(ServiceLocator &locator) {
        locator.registerSingleton<Clock>(borrowed<Clock>(clock));
        locator.registerSingleton<MediaPlaybackService>(borrowed(playback));
        locator.registerSingleton<AttachmentFiles>(borrowed<AttachmentFiles>(files));
        locator.registerSingleton<FileRevealServiceInterface>(borrowed<FileRevealServiceInterface>(reveal));
        locator.registerSingleton<SnackBarService>(borrowed(snackBar));
    }
    // The same into the registry emptied first.
    void registerAll() {
        auto &locator = ServiceLocator::instance();
        locator.reset();
        registerInto(locator);
    }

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

// While it lives, HOME (and with it Downloads) is a folder of the test's own, so saves land there.
struct OwnHome {
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    OwnHome() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    }
    ~OwnHome() {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        if (savedConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    }
};

} // namespace vintorra::testing
