/*
 * Tracks which tab the panel shows, builds the two meme holders and does the paging and column
 * arithmetic for their grids. Both holders report to holderChanged, which leaves a meme tab that
 * is no longer offered and passes the change on. Without use cases the holders stay null, and only
 * the emoji tab can be selected.
 */
#include "presentation/widgets/composer/media_picker_model.h"

#include "core/di/service_locator.h"
#include "core/utils/clock.h"
#include "domain/use_cases/memes/get_meme_categories_use_case.h"
#include "domain/use_cases/memes/get_recent_memes_use_case.h"
#include "domain/use_cases/memes/get_trending_memes_use_case.h"
#include "domain/use_cases/memes/search_memes_use_case.h"
#include "domain/use_cases/memes/toggle_meme_favorite_use_case.h"
#include "presentation/providers/memes/meme_provider.h"

#include <cmath>

namespace vintorra {

namespace {

std::optional<MediaPickerModel::MemeUseCases> memesFromRegistry() {
    auto &l = ServiceLocator::instance();
    // Only the search use case is checked, so the other four and the clock have to be registered
    // along with it.
    if (!l.isRegistered<SearchMemesUseCase>()) return std::nullopt;
    return MediaPickerModel::MemeUseCases{l.get<SearchMemesUseCase>(),       l.get<GetTrendingMemesUseCase>(),
                                          l.get<GetMemeCategoriesUseCase>(), l.get<GetRecentMemesUseCase>(),
                                          l.get<ToggleMemeFavoriteUseCase>(), l.get<Clock>()};
}

} // namespace

MediaPickerModel::MediaPickerModel(QObject *parent) : MediaPickerModel(memesFromRegistry(), parent) {}

MediaPickerModel::MediaPickerModel(std::optional<MemeUseCases> memes, QObject *parent) : QObject(parent) {
    if (!memes) return;
    m_gifs = new MemeProvider(*memes, this);
    m_stickers = new MemeProvider(*memes, this);
    connect(m_gifs, &MemeProvider::changed, this, &MediaPickerModel::holderChanged);
    connect(m_stickers, &MemeProvider::changed, this, &MediaPickerModel::holderChanged);
}

MediaPickerModel::~MediaPickerModel() {
    // The holders are children of this object, so they still exist here and are deleted later by
    // the QObject destructor.
    if (m_gifs) m_gifs->dispose();
    if (m_stickers) m_stickers->dispose();
}

bool MediaPickerModel::showMemeTabs() const {
    return m_gifs && m_stickers && m_gifs->isAvailable() && m_stickers->isAvailable();
}

void MediaPickerModel::selectTab(int tab) {
    if (tab != kEmojiTab && (!showMemeTabs() || (tab != kGifTab && tab != kStickerTab))) return;
    if (tab == m_currentTab) return;
    m_currentTab = tab;
    Q_EMIT changed();
    // A tab loads its trending items when first opened, and again only when it holds nothing.
    MemeProvider *holder = tab == kGifTab ? m_gifs.data() : tab == kStickerTab ? m_stickers.data() : nullptr;
    if (holder && holder->count() == 0 && !holder->isLoading())
        holder->initialize(tab == kGifTab ? QStringLiteral("gifs") : QStringLiteral("stickers"));
}

void MediaPickerModel::holderChanged() {
    // Set directly instead of through selectTab, so that the view gets one changed signal for both
    // updates.
    if (!showMemeTabs() && m_currentTab != kEmojiTab) m_currentTab = kEmojiTab;
    Q_EMIT changed();
}

bool MediaPickerModel::nearEnd(double contentY, double contentHeight, double viewHeight) {
    // Content shorter than the view gives 0, which counts as near the end at once. With content
    // 1000 and view 400 the limit is 600, so paging starts from offset 400.
    const double maxOffset = std::max(0.0, contentHeight - viewHeight);
    return contentY >= maxOffset - kLoadMoreDistance;
}

int MediaPickerModel::columnsFor(double width, double spacing) {
    if (width <= 0) return 1;
    // Adding one spacing to the width makes each column take cell plus spacing. Width 500 with
    // spacing 8 gives 508 / 128 = 3.97, so 4 columns of 119; rounding down would give 3 cells
    // wider than the maximum.
    return std::max(1, int(std::ceil((width + spacing) / (kMaxCellWidth + spacing))));
}

} // namespace vintorra
