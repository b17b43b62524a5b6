// The window description of frmAdjustDB: every control with its box in twips, its colours, fonts
// and design-time text. Controls are listed from the top of the stacking order down.

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "ui/Artwork.h"
#include "ui/ControlProperties.h"
#include "ui/FontFaces.h"
#include "ui/Labels.h"
#include "ui/LineControl.h"
#include "ui/ProgressBarControl.h"
#include "ui/Twips.h"
#include "ui/frmAdjustDB.h"

namespace bankdir {

namespace {

const QColor kDarkBlue(0, 0, 192);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kDarkGrey(64, 64, 64);
const QColor kLightGrey(224, 224, 224);

// Fractional sizes such as 8.25 points are kept as given.
QFont fontOf(const QString& face, double points) {
    QFont font(face);
    font.setPointSizeF(points);
    return font;
}

// Adds a control under those added before it in the same container.
template <typename Control, typename... Arguments>
Control* addControl(QWidget* container, const char* name, const char* typeName,
                    Arguments&&... arguments) {
    // The container becomes the parent and so deletes the control; the arguments come before the
    // parent, which is the constructor's last parameter.
    auto* control = new Control(std::forward<Arguments>(arguments)..., container);
    control->setObjectName(QString::fromUtf8(name));
    // This type name is what screen adjustment selects controls by and chooses their scaled
    // properties from.
    SetTypeName(*control, QString::fromLatin1(typeName));
    // Each new control goes to the bottom of its siblings, so the first one added ends on top, as
    // in the description's top-down order.
    control->lower();
    return control;
}

template <typename Control>
Control* addBoxed(QWidget* container, const char* name, const char* typeName, const QRectF& box) {
    auto* control = addControl<Control>(container, name, typeName);
    // The exact twips box is remembered, so a later read is not rounded to pixels.
    PlaceInTwips(*control, box);
    return control;
}

void setTextColor(QWidget& control, const QColor& color) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, color);
    control.setPalette(palette);
}

QLabel* addLabel(QWidget* container, const char* name, const QRectF& box, const QString& text) {
    auto* label = addBoxed<QLabel>(container, name, "Label", box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    label->setAutoFillBackground(true);  // labels are opaque: the title masks the rule behind it
    return label;
}

LineControl* addLine(QWidget* container, const char* name, const QLineF& ends,
                     const QColor& color) {
    return addControl<LineControl>(container, name, "Line", ends, color);
}

QFrame* addFrame(QWidget* container, const char* name, const QRectF& box) {
    return addBoxed<QFrame>(container, name, "Frame", box);
}

QPushButton* addButton(QWidget* container, const char* name, const QRectF& box,
                       const QString& text) {
    auto* button = addBoxed<QPushButton>(container, name, "CommandButton", box);
    button->setText(text);
    return button;
}

}  // namespace

// Adding order sets the stacking: earlier controls lie above later ones in the same container.
void frmAdjustDB::buildControls() {
    const QString designCaption = QStringLiteral("VodaDeve Zerude");
    setWindowTitle(designCaption);
    setWindowIcon(WindowIcon());
    // The 9-point window font reaches every control that does not set a font of its own.
    setFont(fontOf(WindowFontFace(), 9));

    auto* Frame1 = addFrame(this, "Frame1", {30, 2880, 6765, 135});
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);  // an etched separator strip

    framProccess_ = addFrame(this, "framProccess", {30, 3030, 6735, 735});
    // Stays hidden until Processing or EnableButtons(false) shows it.
    framProccess_->hide();
    buildProgressFrame();

    buildBanner();

    cmdCancel_ = addButton(this, "cmdCancel", {5340, 4110, 1185, 330}, QStringLiteral("Exit"));
    cmdBegin_ =
        addButton(this, "cmdBegin", {4080, 4110, 1185, 330}, QStringLiteral("Begin Adjust"));
    // Begin comes before Exit in tab order even though it was added after it.
    setTabOrder(cmdBegin_, cmdCancel_);

    lblSqlServer_ =
        addLabel(this, "lblSqlServer", {2040, 2070, 570, 225}, QStringLiteral("Label3"));
    setTextColor(*lblSqlServer_, kDarkBlue);
    addLine(this, "Line3", {1920, 2310, 5460, 2310}, palette().color(QPalette::WindowText));

    // Grey over white, one pixel apart: an engraved title.
    Label2_ = addLabel(this, "Label2", {210, 3810, 1380, 225}, designCaption);
    setTextColor(*Label2_, kGrey);
    // Label2 lies above Label1, so it must be transparent for the white text under it to show,
    // offset by 15 twips, which is one pixel.
    Label2_->setAutoFillBackground(false);
    Label1_ = addLabel(this, "Label1", {225, 3825, 1380, 225}, designCaption);
    setTextColor(*Label1_, kWhite);
    // Line4(1) is added first and so lies above Line4(0); the two rules are 15 twips, one pixel,
    // apart, grey over white.
    addLine(this, "Line4(1)", {585, 3930, 6585, 3930}, kGrey);
    addLine(this, "Line4(0)", {585, 3945, 6585, 3945}, kWhite);

    lblFileName_ =
        addLabel(this, "lblFileName", {270, 2100, 1680, 225}, QString::fromUtf8("@SQL SERVER名稱"));
    // Starts 30 twips, two pixels, left of the window edge.
    addLine(this, "Line1", {-30, 0, 5520, 0}, kLightGrey);

    // lblDB_ and lblTitle_ already exist because buildProgressFrame ran above; lblProcess_ and the
    // message labels keep their fixed boxes.
    for (QLabel* label : {lblSqlServer_, Label2_, Label1_, lblFileName_, lblDB_, lblTitle_}) {
        SetAutoSize(*label);
    }
}

void frmAdjustDB::buildProgressFrame() {
    // Boxes here are relative to framProccess_, not to the window.
    prgProcess_ = addBoxed<ProgressBarControl>(framProccess_, "prgProcess", "ProgressBar",
                                               {90, 510, 6615, 225});
    lblDB_ =
        addLabel(framProccess_, "lblDB", {90, 0, 1485, 225}, QString::fromUtf8("@正在處理資料庫:"));
    setTextColor(*lblDB_, kDarkBlue);
    lblTitle_ = addLabel(framProccess_, "lblTitle", {90, 240, 570, 225}, QStringLiteral("Label1"));
    lblProcess_ = addLabel(framProccess_, "lblProcess", {6060, 30, 585, 225}, QStringLiteral("0%"));
    setTextColor(*lblProcess_, kBlue);
}

void frmAdjustDB::buildBanner() {
    auto* Picture1 = addBoxed<QWidget>(this, "Picture1", "PictureBox", {0, 0, 6780, 1635});
    QPalette colors = Picture1->palette();
    // The banner takes the palette's base and text colours rather than the window colours.
    colors.setColor(QPalette::Window, colors.color(QPalette::Base));
    colors.setColor(QPalette::WindowText, colors.color(QPalette::Text));
    Picture1->setPalette(colors);
    Picture1->setAutoFillBackground(true);
    Picture1->setFont(fontOf(QStringLiteral("MS Sans Serif"), 8.25));

    // Message labels are transparent, word-wrapping and set in their own 9-point font over the
    // banner background.
    const auto addMessageLabel = [Picture1](const char* name, const QRectF& box) {
        QLabel* label = addLabel(Picture1, name, box, {});
        setTextColor(*label, kBlack);
        label->setFont(fontOf(QString::fromUtf8("細明體"), 9));
        label->setWordWrap(true);
        label->setAutoFillBackground(false);
        return label;
    };
    // Added first in the banner, so it lies above Line2, Image1 and lblMessage(0).
    lblMessage_[1] = addMessageLabel("lblMessage(1)", {270, 1050, 5100, 345});
    addLine(Picture1, "Line2", {-30, 1605, 6840, 1605}, kDarkGrey);
    auto* Image1 = addBoxed<QLabel>(Picture1, "Image1", "Image", {5490, 240, 1200, 705});
    Image1->setPixmap(BannerPicture());
    Image1->setScaledContents(true);
    // Added last, so it lies at the bottom of the banner's stacking order.
    lblMessage_[0] = addMessageLabel("lblMessage(0)", {270, 180, 5100, 675});
}

}  // namespace bankdir
