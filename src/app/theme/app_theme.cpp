/*
 * Turns the chosen mode and the system's preference into one brightness flag, and a separate
 * progress value into the blended colour sets that views read. A change of brightness only
 * announces itself; the colour sets stay as they are until setProgress() moves them. Setters emit
 * only when the resulting value differs.
 */
#include "theme/app_theme.h"

#include "domain/entities/appearance_settings.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace vintorra {

AppTheme::AppTheme(QObject *parent) : QObject(parent), m_mode(ThemeMode::System) { recompute(); }

bool AppTheme::isDarkFor(ThemeMode mode, bool systemPrefersDark) {
    switch (mode) {
    case ThemeMode::Light: return false;
    case ThemeMode::Dark: return true;
    case ThemeMode::System: return systemPrefersDark;
    }
    return systemPrefersDark;
}

QStringList AppTheme::fontFamilies() {
    return {QStringLiteral("SF Pro Display"), QStringLiteral("Inter Display"), QStringLiteral("Inter"),
            QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")};
}

void AppTheme::setThemeMode(ThemeMode mode) {
    m_mode = mode;
    updateDark();
}

double AppTheme::clampTextScale(double systemFactor) {
    // std::clamp lets NaN through, which would then reach lround in scaled(). Finite factors are
    // clamped: 0.8 gives 1.0, 1.5 gives 1.3.
    if (!std::isfinite(systemFactor)) return 1.0;
    return std::clamp(systemFactor, 1.0, 1.3);
}

void AppTheme::setSystemTextScale(double systemFactor) {
    const double scale = clampTextScale(systemFactor);
    if (scale == m_textScale) return;
    m_textScale = scale;
    Q_EMIT changed();
}

// 14 at scale 1.3 is 18.2, which rounds to 18.
int AppTheme::scaled(double logicalSize) const { return static_cast<int>(std::lround(logicalSize * m_textScale)); }

void AppTheme::setSystemPrefersDark(bool prefersDark) {
    // Stored even while the mode is Light or Dark, so a later switch to System uses the current
    // preference.
    m_systemPrefersDark = prefersDark;
    updateDark();
}

void AppTheme::updateDark() {
    const bool dark = isDarkFor(m_mode, m_systemPrefersDark);
    if (dark == m_dark) return;
    m_dark = dark;
    // m_dark is already new here, so a handler that calls settle() jumps to the right end.
    Q_EMIT changed();
    Q_EMIT darkChanged();
}

void AppTheme::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress) return;
    m_progress = progress;
    // The sets must be rebuilt before changed() makes bindings read them again.
    recompute();
    Q_EMIT changed();
}

void AppTheme::recompute() {
    m_scheme = ColorScheme::light().lerp(ColorScheme::dark(), m_progress);
    m_components = ComponentColors::light().lerp(ComponentColors::dark(), m_progress);
    m_appColors = AppColorsExtension::light().lerp(AppColorsExtension::dark(), m_progress);
}

// The overlays follow the brightness of the theme in use, not the stored mode.
QString AppTheme::monoFamily() const { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

QColor AppTheme::hoverOverlay() const { return m_dark ? QColor::fromRgba(0x0AFFFFFFU) : QColor::fromRgba(0x0A000000U); }
QColor AppTheme::selectedOverlay() const {
    return m_dark ? QColor::fromRgba(0x1FFFFFFFU) : QColor::fromRgba(0x1F000000U);
}

} // namespace vintorra
