#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vintorra {

class StorageRepository;

// The user's soundboard volume (0..1) and mute, kept in the key-value storage as text.
class SoundboardAudioSettings : public QObject {
    Q_OBJECT
public:
    explicit SoundboardAudioSettings(StorageRepository &storage, QObject *parent = nullptr);

    // Only the first call reads the storage; values set before it ends are overwritten.
    QCoro::Task<> load();
    void setVolume(double volume);
    void setMuted(bool muted);

    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    bool loaded() const { return m_loaded; }

Q_SIGNALS:
    void changed();

private:
    StorageRepository &m_storage;
    double m_volume = 0.8;
    bool m_muted = false;
    bool m_loaded = false;
    bool m_loadStarted = false;
};

} // namespace vintorra
