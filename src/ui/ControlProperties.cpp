/*
 * Maps the old toolkit's property names onto Qt widgets. Geometry names read and write the
 * widget's box in twips, and font-size names reach its font or a QFont property. Any other name
 * goes to the Qt property of that name as a float. Each accessor checks that the object is of a
 * fitting kind through typeName, which prefers the name SetTypeName stored over the Qt class name.
 * Every refusal throws kPropertyNotSupported.
 */
#include "ui/ControlProperties.h"

#include <QFont>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>

#include "db/Error.h"
#include "ui/RuntimeMath.h"
#include "ui/ScreenMetrics.h"
#include "ui/Twips.h"

namespace bankdir {

namespace {

constexpr char kTypeNameProperty[] = "typeName";
const QString kSizeSuffix = QStringLiteral(".Size");

[[noreturn]] void notSupported() {
    throw db::Error(kPropertyNotSupported,
                    QStringLiteral("Object doesn't support this property or method"));
}

// A line has end points instead of a position box.
bool isLine(const QString& typeName) {
    return typeName == u"Line";
}

// Kinds of control without a font.
bool isFontless(const QString& typeName) {
    static const std::array<QString, 4> kFontless = {
        QStringLiteral("Image"), QStringLiteral("Line"), QStringLiteral("Shape"),
        QStringLiteral("ProgressBar")};
    return std::find(kFontless.begin(), kFontless.end(), typeName) != kFontless.end();
}

bool isGeometry(const QString& name) {
    return name == u"Left" || name == u"Top" || name == u"Width" || name == u"Height";
}

bool isOwnFont(const QString& name) {
    return name == u"FontSize" || name == u"Font.Size";
}

// The outer box of a window, or a control's box in its container, in twips.
QRectF boxOf(const QWidget& widget) {
    // A control's box is relative to its container; a window's is its outer frame, decorations
    // included, converted from pixels.
    if (!widget.isWindow()) return TwipsBox(widget);
    const QRect frame = widget.frameGeometry();
    return {frame.x() * kTwipsPerPixel, frame.y() * kTwipsPerPixel, frame.width() * kTwipsPerPixel,
            frame.height() * kTwipsPerPixel};
}

void placeWindow(QWidget& window, const QRectF& box) {
    const QRect outer = PixelsFromTwips(box);
    // Twips name the outer frame but Qt sizes the client area, so the frame's extra is taken off:
    // an outer 400 x 300 pixels with a frame 8 wider and 30 taller gives a client of 392 x 270.
    const QSize frameExtra = window.frameGeometry().size() - window.size();
    const QSize client = outer.size() - frameExtra;
    // A window whose minimum equals its maximum would clamp a plain resize to the old size, so its
    // fixed size moves with the new one.
    if (window.minimumSize() == window.maximumSize()) {
        window.setFixedSize(client);
    } else {
        window.resize(client);
    }
    window.move(outer.topLeft());
}

void place(QWidget& widget, const QRectF& box) {
    if (widget.isWindow()) {
        placeWindow(widget, box);
    } else {
        PlaceInTwips(widget, box);
    }
}

float geometryValue(const QRectF& box, const QString& name) {
    if (name == u"Left") return static_cast<float>(box.left());
    if (name == u"Top") return static_cast<float>(box.top());
    if (name == u"Width") return static_cast<float>(box.width());
    // Reached only for Height, since callers pass only names isGeometry accepts.
    return static_cast<float>(box.height());
}

// moveLeft and moveTop keep the width and height; setWidth and setHeight keep the left and top
// edges.
QRectF withGeometryValue(QRectF box, const QString& name, float value) {
    if (name == u"Left") box.moveLeft(value);
    if (name == u"Top") box.moveTop(value);
    if (name == u"Width") box.setWidth(value);
    if (name == u"Height") box.setHeight(value);
    return box;
}

QByteArray fontPropertyName(const QString& name) {
    // Drops the trailing .Size: Font.Size gives Font, HeaderFont.Size gives HeaderFont.
    return name.chopped(kSizeSuffix.size()).toUtf8();
}

}  // namespace

void SetTypeName(QObject& object, const QString& typeName) {
    object.setProperty(kTypeNameProperty, typeName);
}

bool HasTypeName(const QObject& object) {
    return object.property(kTypeNameProperty).isValid();
}

QString ControlProperties::typeName() const {
    const QVariant name = object_.property(kTypeNameProperty);
    if (name.isValid()) return name.toString();
    // Without a stored type name, the Qt class name is used.
    return QString::fromLatin1(object_.metaObject()->className());
}

QWidget& ControlProperties::placedWidget() const {
    auto* widget = qobject_cast<QWidget*>(&object_);
    // A line is positioned through its end-point properties, so box names are refused for it
    // although it is a widget.
    if (widget == nullptr || isLine(typeName())) notSupported();
    return *widget;
}

QWidget& ControlProperties::fontWidget() const {
    auto* widget = qobject_cast<QWidget*>(&object_);
    if (widget == nullptr || isFontless(typeName())) notSupported();
    return *widget;
}

float ControlProperties::get(const QString& name) const {
    if (isGeometry(name)) return geometryValue(boxOf(placedWidget()), name);
    // Checked before the general .Size case, so Font.Size reads the widget's font and never a Qt
    // property named Font.
    if (isOwnFont(name)) return static_cast<float>(fontWidget().font().pointSizeF());
    if (name.endsWith(kSizeSuffix)) {
        const QVariant font = object_.property(fontPropertyName(name));
        // A missing property gives an invalid QVariant, which fails this type check too.
        if (font.typeId() != QMetaType::QFont) notSupported();
        return static_cast<float>(font.value<QFont>().pointSizeF());
    }
    bool isNumber = false;
    const double number = object_.property(name.toUtf8()).toDouble(&isNumber);
    if (!isNumber) notSupported();
    return static_cast<float>(number);
}

void ControlProperties::set(const QString& name, float value) {
    if (isGeometry(name)) {
        QWidget& widget = placedWidget();
        place(widget, withGeometryValue(boxOf(widget), name, value));
        return;
    }
    // Font sizes must be above 0; the negated test also refuses NaN.
    if ((isOwnFont(name) || name.endsWith(kSizeSuffix)) && !(value > 0)) {
        throw db::Error(kInvalidPropertyValue, QStringLiteral("Invalid property value"));
    }
    if (isOwnFont(name)) {
        QWidget& widget = fontWidget();
        QFont font = widget.font();
        font.setPointSizeF(value);
        widget.setFont(font);
        return;
    }
    if (name.endsWith(kSizeSuffix)) {
        const QByteArray fontName = fontPropertyName(name);
        const QVariant current = object_.property(fontName);
        if (current.typeId() != QMetaType::QFont) notSupported();
        QFont font = current.value<QFont>();
        font.setPointSizeF(value);
        object_.setProperty(fontName, font);
        return;
    }
    const QByteArray propertyName = name.toUtf8();
    // Only existing properties may be written; otherwise setProperty would add a new dynamic
    // property.
    if (!object_.property(propertyName).isValid()) notSupported();
    // setProperty reports false for a dynamic property even when it stores the value.
    const bool declared = object_.metaObject()->indexOfProperty(propertyName) >= 0;
    if (!object_.setProperty(propertyName, value) && declared) notSupported();
}

void ControlProperties::move(float left, float top, float width, float height) {
    // Unlike set, all four values are taken as given, without reading the current box.
    place(placedWidget(), QRectF(left, top, width, height));
}

}  // namespace bankdir
