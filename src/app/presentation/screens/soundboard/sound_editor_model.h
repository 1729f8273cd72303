#pragma once

#include "presentation/providers/soundboard/sound_preview.h"
#include "presentation/screens/soundboard/sound_editor_rules.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class PrepareSoundboardAudioUseCase;
class ProbeSoundboardAudioUseCase;
class SoundboardManagementProvider;
class SoundPlayerFactory;

// The sound editor page's state: the picked file, its probe (length and waveform, read off the UI
// thread), the fragment chosen on the trim editor, the checks against the space's limits, and the
// preparation (trim) that ends in `prepared`. A new sound, a new file for a sound whose processing
// failed (re-upload), or the name, emoji and volume of one (edit). The chosen fragment can be
// listened to here before anything is sent.
class SoundEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vintorra::SoundboardManagementProvider *provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QString soundId READ soundId WRITE setSoundId NOTIFY changed)
    Q_PROPERTY(bool reupload READ reupload WRITE setReupload NOTIFY changed)
    // An earlier attempt's result that failed to send: the page opens with its file, texts, offset
    // and fragment, and with the failure as its error.
    Q_PROPERTY(QVariantMap draft READ draft WRITE setDraft NOTIFY changed)
    Q_PROPERTY(QString initialError READ initialError WRITE setInitialError NOTIFY changed)
    Q_PROPERTY(bool editMode READ editMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString mimeType READ mimeType NOTIFY changed)
    Q_PROPERTY(bool probing READ probing NOTIFY changed)
    Q_PROPERTY(bool probeFailed READ probeFailed NOTIFY changed)
    Q_PROPERTY(bool trimming READ trimming NOTIFY changed)
    Q_PROPERTY(double durationMs READ durationMsValue NOTIFY changed)
    Q_PROPERTY(QVariantList waveform READ waveform NOTIFY changed)
    Q_PROPERTY(bool showTrimEditor READ showTrimEditor NOTIFY changed)
    Q_PROPERTY(double selectionStart READ selectionStartValue NOTIFY changed)
    Q_PROPERTY(double selectionEnd READ selectionEndValue NOTIFY changed)
    Q_PROPERTY(int divisions READ divisions NOTIFY changed)
    Q_PROPERTY(double limitMs READ limitMsValue NOTIFY changed)
    Q_PROPERTY(QString trimStatus READ trimStatus NOTIFY changed)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed)
    Q_PROPERTY(QString endLabel READ endLabel NOTIFY changed)
    Q_PROPERTY(QVariantList requirements READ requirements NOTIFY changed)
    Q_PROPERTY(QString validationMessage READ validationMessage NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool hasVolumeRange READ hasVolumeRange NOTIFY changed)
    Q_PROPERTY(double volumeMin READ volumeMin NOTIFY changed)
    Q_PROPERTY(double volumeMax READ volumeMax NOTIFY changed)
    // The stored offset; the slider shows it held within the range.
    Q_PROPERTY(double volumeOffsetDb READ volumeOffsetDb WRITE setVolumeOffsetDb NOTIFY changed)
    Q_PROPERTY(QString volumeLabel READ volumeLabel NOTIFY changed)
    Q_PROPERTY(bool previewing READ previewing NOTIFY changed)
    // How far the preview got from the fragment's start, in steps of 80 ms.
    Q_PROPERTY(double previewPositionMs READ previewPositionMs NOTIFY changed)
    Q_PROPERTY(QString trimAccessibleName READ trimAccessibleName NOTIFY changed)

public:
    explicit SoundEditorModel(QObject *parent = nullptr);  // the registry's use cases
    SoundEditorModel(ProbeSoundboardAudioUseCase *probe, PrepareSoundboardAudioUseCase *prepare, SoundPlayerFactory *players,
                     Clock *clock, QObject *parent = nullptr);

    SoundboardManagementProvider *provider() const { return m_provider; }
    void setProvider(SoundboardManagementProvider *provider);
    const QString &soundId() const { return m_soundId; }
    void setSoundId(const QString &soundId);
    bool reupload() const { return m_reupload; }
    void setReupload(bool reupload);
    const QVariantMap &draft() const { return m_draft; }
    void setDraft(const QVariantMap &draft);
    const QString &initialError() const { return m_initialError; }
    void setInitialError(const QString &error);
    bool editMode() const { return !m_soundId.isEmpty() && !m_reupload; }
    QString title() const;
    QString submitLabel() const { return editMode() ? QStringLiteral("Сохранить") : QStringLiteral("Отправить"); }
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &emoji() const { return m_emoji; }
    void setEmoji(const QString &emoji);
    bool hasFile() const { return !m_path.isEmpty(); }
    const QString &fileName() const { return m_fileName; }
    const QString &mimeType() const { return m_mimeType; }
    bool probing() const { return m_probing; }
    bool probeFailed() const { return m_probeFailed; }
    bool trimming() const { return m_trimming; }
    qint64 durationMs() const { return m_durationMs.value_or(0); }
    // Milliseconds as views take them.
    double durationMsValue() const { return double(durationMs()); }
    double selectionStartValue() const { return double(selectionStart()); }
    double selectionEndValue() const { return double(selectionEnd()); }
    double limitMsValue() const { return double(limitMs()); }
    QVariantList waveform() const;
    bool showTrimEditor() const { return !editMode() && m_durationMs.value_or(0) > 0 && m_selection.has_value(); }
    qint64 selectionStart() const { return m_selection ? m_selection->startMs : 0; }
    qint64 selectionEnd() const { return m_selection ? m_selection->endMs : 0; }
    int divisions() const { return sound_editor::trimDivisions(durationMs()); }
    qint64 limitMs() const;
    QString trimStatus() const;
    bool overLimit() const;
    QString startLabel() const { return sound_editor::formatDuration(selectionStart()); }
    QString endLabel() const { return sound_editor::formatDuration(selectionEnd()); }
    QVariantList requirements() const;
    QString validationMessage() const;
    const QString &errorText() const { return m_errorText; }
    bool canSubmit() const { return validationMessage().isEmpty() && !m_trimming && !m_submitting; }
    bool needsProcessing() const;
    bool hasVolumeRange() const;
    double volumeMin() const;
    double volumeMax() const;
    double volumeOffsetDb() const { return m_volumeOffsetDb; }
    void setVolumeOffsetDb(double offsetDb);
    QString volumeLabel() const;
    bool previewing() const { return m_preview.isPlaying(); }
    double previewPositionMs() const { return double(m_preview.positionMs()); }
    QString trimAccessibleName() const;

    // A picked file (a local path or a file: URL); probing starts at once.
    Q_INVOKABLE void pickFile(const QString &pathOrUrl);
    // A handle moved on the trim editor.
    Q_INVOKABLE void moveSelection(double startMs, double endMs);
    // Checks, trims when the fragment is not the whole file, and tells the result in `prepared`
    // (or shows why not). The opener sends it.
    Q_INVOKABLE void submit();
    // Plays the chosen fragment (or the whole file) on this machine, or stops it.
    Q_INVOKABLE void togglePreview();

Q_SIGNALS:
    void changed();
    // What to upload: "path", "fileName", "mimeType", "name", "emoji", and for a draft the picked file
    // ("sourcePath", "sourceFileName", "sourceMimeType", "sourceSizeBytes") and the fragment
    // ("trimStartMs", "trimEndMs"); no file fields in edit mode.
    void prepared(const QVariantMap &result);
    // A refusal to show briefly (a snack bar).
    void notice(const QString &text);

private:
    sound_editor::CheckInput checkInput() const;
    std::optional<SoundboardLimits> limits() const;
    QCoro::Task<> probeFile(QString path);
    QCoro::Task<> runSubmit();
    QCoro::Task<> runPreview();
    double previewVolumePercent() const;
    void fillFromSound();
    // The file to work on; `kept` is a fragment to re-check once the probe answers.
    void useFile(const QString &path, const QString &fileName, const QString &mimeType, qint64 sizeBytes,
                 std::optional<sound_editor::Selection> kept);

    ProbeSoundboardAudioUseCase *m_probe = nullptr;
    PrepareSoundboardAudioUseCase *m_prepare = nullptr;
    QPointer<SoundboardManagementProvider> m_provider;
    QString m_soundId;
    bool m_reupload = false;
    bool m_filled = false;
    double m_volumeOffsetDb = 0.0;
    SoundPreview m_preview;
    QString m_name;
    QString m_emoji;
    QString m_path;
    QString m_fileName;
    QString m_mimeType;
    qint64 m_sizeBytes = 0;
    std::optional<qint64> m_durationMs;
    QList<double> m_waveform;
    std::optional<sound_editor::Selection> m_selection;
    bool m_probing = false;
    bool m_probeFailed = false;
    bool m_trimming = false;
    bool m_submitting = false;
    quint64 m_probeGeneration = 0;
    QString m_errorText;
    QVariantMap m_draft;
    QString m_initialError;
};

} // namespace vintorra
