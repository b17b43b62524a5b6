#pragma once

namespace bankdir {

// Maps the window's font faces (Arial, 細明體, MS Sans Serif) onto installed faces: Liberation
// Sans for the Latin ones and AR PL UMing for Ming-style Chinese, with the Chinese face behind
// every Latin one so that Chinese text never falls back to an arbitrary font. Safe to repeat.
void InstallFontSubstitutes();

}  // namespace bankdir
