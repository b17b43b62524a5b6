#pragma once

#include "ui/ScreenMetrics.h"

class QString;
class QWidget;

namespace bankdir {

class ControlProperties;

// Rescales a window and its controls from the 800-pixel-wide screen they were designed on to the
// screen in use, unless the program has switched screen adjustment off (NoScreenAdjust).
class ScreenAdjustEXT {
  public:
    // A screen reporting 0 twips per pixel throws db::Error (division by zero).
    explicit ScreenAdjustEXT(const ScreenMetrics& screen);

    // Screen width in pixels / 800.
    [[nodiscard]] float ScreenRate() const { return scale_; }
    // Added to every rescaled font size: ScreenRate() * 0.5.
    [[nodiscard]] float FontIncrement() const { return fontIncrement_; }

    // Rescales lpObjForm, then every control on it (each object carrying a type name), then
    // repaints it. Does nothing when ScreenRate() is exactly 1 or NoScreenAdjust is set.
    void Attach(QWidget& lpObjForm) const;

  private:
    struct Box {
        float left = 0;
        float top = 0;
        float width = 0;
        float height = 0;
    };

    void adjust(ControlProperties& object) const;
    [[nodiscard]] Box scaledBox(const ControlProperties& object) const;
    static void moveTo(ControlProperties& object, const Box& box);
    void adjustByType(ControlProperties& object) const;
    void scaleProperty(ControlProperties& object, const QString& name) const;
    void scaleFont(ControlProperties& object, const QString& name) const;

    float scale_;
    float fontIncrement_;
};

}  // namespace bankdir
