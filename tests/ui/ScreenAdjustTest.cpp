/*
 * Checks ScreenAdjustEXT, which rescales a window built for an 800-pixel-wide screen to the actual
 * width. The scale is width / 800, and the font increment is half of it. Attach walks the window's
 * children by their type names: boxes and some sizes are multiplied by the scale, and fonts become
 * points × scale + increment, unless the control's type is left alone. Nothing changes when the
 * scale is 1 or when ScopedScreenAdjust switches adjusting off. A screen with zero twips per pixel
 * throws at construction.
 */
#include <QFont>
#include <QLabel>
#include <QWidget>

#include "WindowFixture.h"
#include "db/Error.h"
#include "ui/ControlProperties.h"
#include "ui/LineControl.h"
#include "ui/ScreenAdjustEXT.h"
#include "ui/Twips.h"

namespace uitest {
namespace {

using bankdir::ScreenAdjustEXT;

TEST(ScreenAdjustEXT, ScaleAndFontIncrementFollowTheScreenWidth) {
    const ScreenAdjustEXT wide(Screen(1024, 768));
    // 1024 / 800 = 1.28, and the font increment is half of that, 0.64.
    EXPECT_EQ(wide.ScreenRate(), 1.28F);
    EXPECT_EQ(wide.FontIncrement(), 0.64F);
    const ScreenAdjustEXT design(Screen(800, 600));
    EXPECT_EQ(design.ScreenRate(), 1.0F);
    EXPECT_EQ(design.FontIncrement(), 0.5F);
}

TEST(ScreenAdjustEXT, ScreenWithoutTwipsPerPixelIsAFloatingPointError) {
    try {
        // The third value, twips per pixel, is 0 here, so no scale can be worked out and
        // construction throws error 11.
        ScreenAdjustEXT broken({15360, 11520, 0});
        FAIL() << "created with scale " << broken.ScreenRate();
    } catch (const db::Error& error) {
        EXPECT_EQ(error.number(), 11);
    }
}

QFont pointFont(double points) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    return font;
}

// A window of test controls, one of each kind the rescaling treats differently, all 9 points
// and placed in twips.
class ScreenAdjustTest : public testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        form_.setFont(pointFont(9));
        bankdir::SetTypeName(form_, QStringLiteral("Form"));
        form_.setGeometry(0, 0, 400, 300);
    }

    // Every test control is a QLabel, and only its type name tells the rescaling which kind to
    // treat it as.
    QWidget* add(const char* typeName, const QRectF& box) {
        auto* control = new QLabel(&form_);
        control->setObjectName(QString::fromLatin1(typeName));
        bankdir::SetTypeName(*control, QString::fromLatin1(typeName));
        bankdir::PlaceInTwips(*control, box);
        return control;
    }

    QWidget form_;
};

TEST_F(ScreenAdjustTest, RescalesBoxesFontsAndLinesOnAWiderScreen) {
    // Rescaling is switched on for this test, so the 1024-pixel screen's scale of 1.28 applies.
    const ScopedScreenAdjust adjusting(false);
    // A left edge of -75000 keeps its value while top, width and height are scaled.
    QWidget* parked = add("Label", {-75000, 100, 1200, 300});
    QWidget* label = add("CommandButton", {100, 200, 1200, 300});
    QWidget* image = add("Image", {100, 1000, 750, 450});
    QWidget* scrollBar = add("KoVScrollBar", {0, 0, 300, 1500});
    QWidget* grid = add("TDBGrid", {0, 0, 1500, 1500});
    grid->setProperty("HeadFont", pointFont(9));
    grid->setProperty("FooterFont", pointFont(10));
    grid->setProperty("RowHeight", 300.0);
    QWidget* status = add("KoStatusBar", {0, 0, 1500, 300});
    status->setProperty("ShowFont", pointFont(9));
    status->setProperty("StatusFont", pointFont(9));
    QWidget* coolBar = add("CoolBar", {0, 0, 3000, 450});
    coolBar->setProperty("Bands.Count", 2);
    coolBar->setProperty("Bands(1).Width", 1000.0);
    coolBar->setProperty("Bands(1).MinHeight", 300.0);
    coolBar->setProperty("Bands(2).Width", 2000.0);
    coolBar->setProperty("Bands(2).MinHeight", 375.0);
    auto* line = new bankdir::LineControl({100, 200, 1000, 200}, Qt::black, &form_);
    bankdir::SetTypeName(*line, QStringLiteral("Line"));
    const QWidget untyped(&form_);  // not a control: carries no type name

    ScreenAdjustEXT(Screen(1024, 768)).Attach(form_);

    // Each box value is multiplied by 1.28: 100 → 128, 1200 → 1536, 300 → 384.
    EXPECT_EQ(bankdir::TwipsBox(*parked), QRectF(-75000, 128, 1536, 384));
    EXPECT_EQ(bankdir::TwipsBox(*label), QRectF(128, 256, 1536, 384));
    // 9 × 1.28 + 0.64 = 12.16 points. The same rule turns the grid's 10-point footer font into
    // 13.44.
    EXPECT_FLOAT_EQ(static_cast<float>(label->font().pointSizeF()), 12.16F);
    // An image has no font: that step is passed over and the box still moves.
    EXPECT_EQ(bankdir::TwipsBox(*image), QRectF(128, 1280, 960, 576));
    EXPECT_EQ(image->font().pointSizeF(), 9.0);
    // A scroll bar's box is scaled (300 × 1500 → 384 × 1920) but its font is not.
    EXPECT_EQ(scrollBar->font().pointSizeF(), 9.0);
    EXPECT_EQ(bankdir::TwipsBox(*scrollBar), QRectF(0, 0, 384, 1920));
    EXPECT_FLOAT_EQ(static_cast<float>(grid->property("HeadFont").value<QFont>().pointSizeF()),
                    12.16F);
    EXPECT_FLOAT_EQ(static_cast<float>(grid->property("FooterFont").value<QFont>().pointSizeF()),
                    13.44F);
    EXPECT_FLOAT_EQ(static_cast<float>(grid->font().pointSizeF()), 12.16F);
    EXPECT_FLOAT_EQ(grid->property("RowHeight").toFloat(), 384.0F);
    // On a status bar only the StatusFont property is rescaled, not the control's own font.
    EXPECT_FLOAT_EQ(static_cast<float>(status->property("StatusFont").value<QFont>().pointSizeF()),
                    12.16F);
    EXPECT_EQ(status->font().pointSizeF(), 9.0);
    // Cool bar bands scale their widths and minimum heights (1000 → 1280, 375 → 480) while the
    // bar's font stays at 9.
    EXPECT_FLOAT_EQ(coolBar->property("Bands(1).Width").toFloat(), 1280.0F);
    EXPECT_FLOAT_EQ(coolBar->property("Bands(2).MinHeight").toFloat(), 480.0F);
    EXPECT_EQ(coolBar->font().pointSizeF(), 9.0);
    EXPECT_EQ(QLineF(line->X1(), line->Y1(), line->X2(), line->Y2()), QLineF(128, 256, 1280, 256));
    // A widget without a type name keeps the 100 × 30 default geometry Qt gives a child widget.
    EXPECT_EQ(untyped.geometry(), QRect(0, 0, 100, 30));
    EXPECT_FLOAT_EQ(static_cast<float>(form_.font().pointSizeF()), 12.16F);
    // The form itself scales too: 400 × 300 px becomes 512 × 384.
    EXPECT_EQ(form_.size(), QSize(512, 384));
}

TEST_F(ScreenAdjustTest, LeavesTheWindowAloneOnTheDesignScreenOrWhenSwitchedOff) {
    QWidget* label = add("Label", {100, 200, 1200, 300});
    struct Case {
        int screenPixels;
        bool noScreenAdjust;
    };
    // At 800 pixels the scale is 1 and nothing moves. At 1024 and 1280 pixels, rescaling is
    // switched off.
    for (const Case c : {Case{800, false}, Case{1024, true}, Case{1280, true}}) {
        const ScopedScreenAdjust adjusting(c.noScreenAdjust);
        ScreenAdjustEXT(Screen(c.screenPixels, 600)).Attach(form_);
        // The label's box, its font and the form's size all stay as designed in every case.
        EXPECT_EQ(bankdir::TwipsBox(*label), QRectF(100, 200, 1200, 300)) << c.screenPixels;
        EXPECT_EQ(label->font().pointSizeF(), 9.0);
        EXPECT_EQ(form_.size(), QSize(400, 300));
    }
}

TEST_F(WindowTest, MainWindowKeepsItsDesignOnAWideScreenAfterStartUp) {
    load();  // NoScreenAdjust is set, as after start-up; the screen is 1024 pixels wide
    // The main window keeps its 452 × 305 design size and button box, although the 1024-pixel
    // screen would scale it by 1.28.
    EXPECT_EQ(window_->size(), QSize(452, 305));
    EXPECT_EQ(control<QWidget>("cmdBegin").geometry(), QRect(272, 274, 79, 22));
    EXPECT_EQ(control<QWidget>("cmdBegin").font().pointSizeF(), 9.0);
}

}  // namespace
}  // namespace uitest
