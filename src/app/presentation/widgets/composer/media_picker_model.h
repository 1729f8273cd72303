#pragma once

#include "presentation/providers/memes/meme_provider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vintorra {

class SearchMemesUseCase;

// The state of the emoji and media panel under the composer: which tab shows ("Эмодзи", "GIF",
// "Стикеры"), and a meme holder of its own for each meme tab, loaded the first time its tab opens
// (and again only when it holds nothing). Memes are offered while the meme area is registered and
// both holders are available; once either learns the meme service is unavailable the panel falls
// back to emoji alone for as long as it stays open. Everything is forgotten when the panel closes.
class MediaPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool memesEnabled READ memesEnabled CONSTANT)
    Q_PROPERTY(bool showMemeTabs READ showMemeTabs NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab WRITE selectTab NOTIFY changed)
    Q_PROPERTY(vintorra::MemeProvider *gifs READ gifs CONSTANT)
    Q_PROPERTY(vintorra::MemeProvider *stickers READ stickers CONSTANT)

public:
    static constexpr int kEmojiTab = 0;
    static constexpr int kGifTab = 1;
    static constexpr int kStickerTab = 2;
    // The grid asks for the next page this close to its end.
    static constexpr double kLoadMoreDistance = 200;
    static constexpr double kMaxCellWidth = 120;

    // Both meme tabs are meme holders over the same use cases.
    using MemeUseCases = MemeProvider::Dependencies;

    // From the registry: memes only while `SearchMemesUseCase` is registered.
    explicit MediaPickerModel(QObject *parent = nullptr);
    // None: no memes (emoji alone).
    explicit MediaPickerModel(std::optional<MemeUseCases> memes, QObject *parent = nullptr);
    ~MediaPickerModel() override;

    bool memesEnabled() const { return m_gifs != nullptr; }
    bool showMemeTabs() const;
    int currentTab() const { return m_currentTab; }
    void selectTab(int tab);
    MemeProvider *gifs() const { return m_gifs; }
    MemeProvider *stickers() const { return m_stickers; }

    // Whether a grid scrolled to `contentY` (of `contentHeight`, showing `viewHeight`) is near
    // enough to its end to ask for the next page.
    Q_INVOKABLE static bool nearEnd(double contentY, double contentHeight, double viewHeight);
    // Columns of a meme grid `width` wide: as many as fit with cells at most 120 wide, `spacing` apart.
    Q_INVOKABLE static int columnsFor(double width, double spacing);

Q_SIGNALS:
    void changed();

private:
    void holderChanged();

    QPointer<MemeProvider> m_gifs;
    QPointer<MemeProvider> m_stickers;
    int m_currentTab = kEmojiTab;
};

} // namespace vintorra
