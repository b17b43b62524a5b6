#pragma once

namespace bankdir {

// Twips per pixel at the 96 dpi the window is laid out for.
inline constexpr double kTwipsPerPixel = 15.0;

// The screen as window placement and screen adjustment read it, in twips.
struct ScreenMetrics {
    double widthTwips = 0;
    double heightTwips = 0;
    float twipsPerPixelX = static_cast<float>(kTwipsPerPixel);

    // The whole primary screen (not only its free work area).
    static ScreenMetrics primary();
};

}  // namespace bankdir
