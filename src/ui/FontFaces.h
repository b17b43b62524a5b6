#pragma once

class QString;
class QWidget;

namespace bankdir {

// Maps the window's font faces (Arial, 細明體, MS Sans Serif) onto installed faces: Liberation
// Sans for the Latin ones and AR PL UMing for Ming-style Chinese, with the Chinese face behind
// every Latin one so that Chinese text never falls back to an arbitrary font. Safe to repeat.
void InstallFontSubstitutes();

// The window's own font face (Arial).
QString WindowFontFace();

// Gives widget the window's font face at the size it has, so that Chinese text in it is drawn
// with the Traditional Chinese face rather than whichever Chinese face the desktop falls back
// to (often the Simplified Chinese one).
void UseWindowFontFace(QWidget& widget);

}  // namespace bankdir
