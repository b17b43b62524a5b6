/*
 * Rescales a window laid out for an 800-pixel-wide screen. The constructor derives the scale from
 * the screen's width in pixels, and Attach adjusts the window first, then each typed control on
 * it. For each object, adjust reads and scales its box, scales the fonts and sizes its type name
 * calls for, and only then moves it; Line controls scale their end points instead. Every property
 * access goes through ControlProperties inside passOver, so a property an object lacks, or a
 * faulting multiplication, skips only that one step.
 */
#include "ui/ScreenAdjustEXT.h"

#include <QFont>
#include <QList>
#include <QWidget>
#include <initializer_list>

#include "db/Error.h"
#include "startup/Globals.h"
#include "ui/ControlProperties.h"
#include "ui/RuntimeMath.h"

namespace bankdir {

namespace {

constexpr float kDesignScreenPixels = 800;
// A negative left is shifted by this before scaling and back after. A control at exactly -75000
// stays there; one at -74000 with scale 1.28 goes to 1280 - 75000 = -73720.
constexpr float kParkedLeftOffset = 75000;

// Runs one step of the adjustment; a step the object does not support, or whose arithmetic
// faults, is passed over and the next one runs.
template <typename Step>
void passOver(Step step) {
    // Only db::Error is swallowed; any other exception still leaves Attach.
    try {
        step();
    } catch (const db::Error&) {
    }
}

bool typeIn(const QString& typeName, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (typeName == QStringView(name)) return true;
    }
    return false;
}

// The window's controls: every object on it that carries a type name, in creation order.
QList<QObject*> controlsOf(const QWidget& form) {
    QList<QObject*> controls;
    // findChildren searches recursively, so controls inside frames and picture boxes are included,
    // each once.
    for (QObject* child : form.findChildren<QObject*>()) {
        if (HasTypeName(*child)) controls.append(child);
    }
    return controls;
}

// Each control owns its font size, so a rescaled window or container font does not reach
// into the controls on it (Qt widgets otherwise inherit their parent's font).
void keepOwnFontSizes(const QList<QObject*>& controls) {
    for (QObject* control : controls) {
        if (auto* widget = qobject_cast<QWidget*>(control)) {
            QFont own = widget->font();
            // Setting the size explicitly marks it as the widget's own, so a later setFont on its
            // parent no longer overrides it.
            own.setPointSizeF(own.pointSizeF());
            widget->setFont(own);
        }
    }
}

}  // namespace

// Example: a 1024-pixel screen is 15360 twips at 15 per pixel. 15360 / 15 = 1024, and 1024 / 800 =
// 1.28, so the font increment is 0.64. A screen with 0 twips per pixel throws kDivisionByZero from
// the inner divide.
ScreenAdjustEXT::ScreenAdjustEXT(const ScreenMetrics& screen)
    : scale_(
          CheckedDivide(CheckedDivide(static_cast<float>(screen.widthTwips), screen.twipsPerPixelX),
                        kDesignScreenPixels)),
      fontIncrement_(CheckedMultiply(scale_, 0.5F)) {}

void ScreenAdjustEXT::Attach(QWidget& lpObjForm) const {
    // Only an exact 800-pixel width gives exactly 1; any other width, however close, is rescaled.
    if (scale_ == 1.0F) return;
    if (NoScreenAdjust) return;

    const QList<QObject*> controls = controlsOf(lpObjForm);
    // Runs before any container's font is changed by adjust, so controls do not take up a rescaled
    // parent font and then get scaled again.
    keepOwnFontSizes(controls);
    // The window itself is adjusted before its controls, which follow in creation order.
    ControlProperties form(lpObjForm);
    adjust(form);
    for (QObject* child : controls) {
        ControlProperties control(*child);
        adjust(control);
    }
    lpObjForm.update();
}

void ScreenAdjustEXT::adjust(ControlProperties& object) const {
    // Lines have no box; scaling their four end coordinates is the whole adjustment for them.
    if (object.typeName() == u"Line") {
        for (const char* end : {"X1", "X2", "Y1", "Y2"}) {
            scaleProperty(object, QString::fromLatin1(end));
        }
        return;
    }
    // The box is read and scaled before the type-specific font steps and applied after them, so
    // the move uses the measures read before any font changed.
    const Box box = scaledBox(object);
    adjustByType(object);
    moveTo(object, box);
}

ScreenAdjustEXT::Box ScreenAdjustEXT::scaledBox(const ControlProperties& object) const {
    Box box;
    // If a read fails, that field keeps its 0, and 0 scales to 0.
    passOver([&] { box.left = object.get(QStringLiteral("Left")); });
    passOver([&] { box.top = object.get(QStringLiteral("Top")); });
    passOver([&] { box.width = object.get(QStringLiteral("Width")); });
    passOver([&] { box.height = object.get(QStringLiteral("Height")); });

    // A control parked far to the left of its container stays parked at the same place.
    if (box.left < 0) {
        passOver([&] {
            // A negative left is scaled by its distance from -75000 rather than from 0.
            box.left = CheckedMultiply(box.left + kParkedLeftOffset, scale_) - kParkedLeftOffset;
        });
    } else {
        passOver([&] { box.left = CheckedMultiply(box.left, scale_); });
    }
    passOver([&] { box.top = CheckedMultiply(box.top, scale_); });
    passOver([&] { box.width = CheckedMultiply(box.width, scale_); });
    passOver([&] { box.height = CheckedMultiply(box.height, scale_); });
    return box;
}

void ScreenAdjustEXT::moveTo(ControlProperties& object, const Box& box) {
    try {
        // One move sets all four values at once; if the object rejects it, each property is set on
        // its own so that the ones it accepts still change.
        object.move(box.left, box.top, box.width, box.height);
    } catch (const db::Error&) {
        passOver([&] { object.set(QStringLiteral("Left"), box.left); });
        passOver([&] { object.set(QStringLiteral("Top"), box.top); });
        passOver([&] { object.set(QStringLiteral("Width"), box.width); });
        passOver([&] { object.set(QStringLiteral("Height"), box.height); });
    }
}

void ScreenAdjustEXT::adjustByType(ControlProperties& object) const {
    const QString type = object.typeName();
    // The type name alone picks which sizes get scaled; a type not listed here falls to the single
    // FontSize property.
    if (typeIn(type, {u"TabStrip", u"StatusBar", u"SSTab"})) {
        scaleFont(object, QStringLiteral("Font.Size"));
    } else if (type == u"TDBGrid") {
        scaleFont(object, QStringLiteral("HeadFont.Size"));
        scaleFont(object, QStringLiteral("FooterFont.Size"));
        scaleFont(object, QStringLiteral("Font.Size"));
        scaleProperty(object, QStringLiteral("RowHeight"));
    } else if (type == u"KoStatusBar") {
        scaleFont(object, QStringLiteral("ShowFont.Size"));
        scaleFont(object, QStringLiteral("StatusFont.Size"));
    } else if (typeIn(type, {u"KoDigitBox", u"KoContainer", u"KoCheckBox", u"KoOptionGroup",
                             u"KoCombox", u"KoTextBox", u"KoDateBox", u"KoCommand", u"KoLabel",
                             u"KoListBox", u"KoProgressBar", u"KoUpDown", u"KoPictureBox"})) {
        scaleFont(object, QStringLiteral("Font.Size"));
    } else if (typeIn(type, {u"KoVScrollBar", u"KoHScrollBar"})) {
        // scroll bars carry no font
    } else if (type == u"CoolBar") {
        int bands = 0;
        // A CoolBar whose band count cannot be read keeps 0 bands, so the loop does nothing. Bands
        // are numbered from 1.
        passOver([&] { bands = static_cast<int>(object.get(QStringLiteral("Bands.Count"))); });
        for (int band = 1; band <= bands; ++band) {
            scaleProperty(object, QStringLiteral("Bands(%1).Width").arg(band));
            scaleProperty(object, QStringLiteral("Bands(%1).MinHeight").arg(band));
        }
    } else {
        scaleFont(object, QStringLiteral("FontSize"));
    }
}

void ScreenAdjustEXT::scaleProperty(ControlProperties& object, const QString& name) const {
    passOver([&] { object.set(name, CheckedMultiply(object.get(name), scale_)); });
}

void ScreenAdjustEXT::scaleFont(ControlProperties& object, const QString& name) const {
    // Example at scale 1.28: a 9-point font becomes 9 * 1.28 + 0.64 = 12.16 points.
    passOver([&] { object.set(name, CheckedMultiply(object.get(name), scale_) + fontIncrement_); });
}

}  // namespace bankdir
