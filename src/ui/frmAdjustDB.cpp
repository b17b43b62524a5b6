/*
 * Implements the program's window. The constructor builds the controls, wires the two buttons and
 * loads the window; loading rescales and centres it and fills its texts from resource strings and
 * Server.ini. During an update the window serves as the ProgressWindow: Processing opens a run
 * with a maximum, ShowProgress advances the bar and its percentage label, and EnableButtons swaps
 * the buttons for the progress frame. Environment supplies the program folder, the screen, the way
 * to end the program and the input check, so each can be replaced.
 */
#include "ui/frmAdjustDB.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "startup/Globals.h"
#include "startup/IniFile.h"
#include "startup/MessageTexts.h"
#include "ui/FontFaces.h"
#include "ui/Labels.h"
#include "ui/ProgressBarControl.h"
#include "ui/RuntimeMath.h"
#include "ui/ScreenAdjustEXT.h"
#include "ui/ScreenMetrics.h"
#include "ui/Twips.h"
#include "ui/mduWinForm.h"
#include "update/UpdateRun.h"

namespace bankdir {

namespace {

// 452 by 305 pixels at 15 twips per pixel.
constexpr QSizeF kClientTwips(6780, 4575);

}  // namespace

frmAdjustDB::Environment frmAdjustDB::Environment::current() {
    // Ending the program leaves the event loop at once: no further event is handled and the
    // window gets no close event. Input waiting: Qt holds window-system input it has not yet
    // delivered in a private queue that no public call can inspect, so the running program
    // sees none and a progress step never yields; the update's yield per company keeps the
    // window responsive.
    return {ProgramFolder(), ScreenMetrics::primary(), [] { QCoreApplication::exit(0); },
            [] { return false; }};
}

frmAdjustDB::frmAdjustDB(Environment environment) : environment_(std::move(environment)) {
    setObjectName(QStringLiteral("frmAdjustDB"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The border is fixed: the window keeps its size whatever the user drags.
    setFixedSize(PixelsFromTwips(QRectF(QPointF(), kClientTwips)).size());
    InstallFontSubstitutes();
    buildControls();
    connect(cmdBegin_, &QPushButton::clicked, this, &frmAdjustDB::cmdBegin_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmAdjustDB::cmdCancel_Click);
    // Runs last, once both buttons are connected; a db::Error from it leaves the constructor.
    Form_Load();
}

void frmAdjustDB::Form_Load() {
    // Rescaling comes before centring, because centring measures the window's current outer size.
    // CenterAgainWhenFramed then centres it again once the window system adds its frame and that
    // size changes.
    ScreenAdjustEXT(environment_.screen).Attach(*this);
    CenterForm(*this, environment_.screen);
    CenterAgainWhenFramed(*this, environment_.screen);

    defaultProgressTitle_ = LoadResString(101);
    setWindowTitle(LoadResString(107) + QStringLiteral("5.X"));
    cmdBegin_->setText(LoadResString(108));
    SetCaption(*lblMessage_[0], LoadResString(122));
    SetCaption(*lblMessage_[1], QString());
    SetCaption(*lblFileName_, LoadResString(109));
    cmdCancel_->setText(LoadResString(111));
    SetCaption(*Label1_, LoadResString(107));
    SetCaption(*Label2_, LoadResString(107));

    // Server.ini is read from the data folder under the program folder. The trimmed server name
    // goes into lblSqlServer_, which serverName() later returns.
    const QString dataFolder =
        SettingsFolder(StripTrailingBackslash(environment_.programFolder), QStringLiteral("data"));
    SetCaption(*lblSqlServer_, TrimBlanks(GetIniValue(QStringLiteral("ServerName"),
                                                      QStringLiteral("Server.ini"), dataFolder)));
    cmdBegin_->setFocus();
}

void frmAdjustDB::cmdBegin_Click() {
    bankdir::cmdBegin_Click(*this);
}

void frmAdjustDB::cmdCancel_Click() {
    // The four connections are released before the program ends, since ending leaves the event
    // loop without a close event.
    SourceConnection.reset();
    ServerConnection.reset();
    KeyConnection.reset();
    CompanyConnection.reset();
    environment_.endProgram();
}

QString frmAdjustDB::serverName() const {
    return lblSqlServer_->text();
}

void frmAdjustDB::setDatabaseCaption(const QString& text) {
    SetCaption(*lblDB_, text);
}

void frmAdjustDB::setTitleCaption(const QString& text) {
    SetCaption(*lblTitle_, text);
}

float frmAdjustDB::barMaximum() const {
    return prgProcess_->Max();
}

void frmAdjustDB::setBarMaximum(float maximum) {
    prgProcess_->SetMax(maximum);
}

float frmAdjustDB::barValue() const {
    return prgProcess_->Value();
}

void frmAdjustDB::setBarValue(float value) {
    prgProcess_->SetValue(value);
}

void frmAdjustDB::Processing(std::int32_t lngValue, const QString& strTitle) {
    // A count of 0 leaves the frame, the title and the bar untouched.
    if (lngValue == 0) return;
    if (framProccess_->isHidden()) framProccess_->show();
    // A blank or whitespace-only title falls back to resource string 101, loaded in Form_Load.
    const QString title = TrimBlanks(strTitle).isEmpty() ? defaultProgressTitle_ : strTitle;
    SetCaption(*lblTitle_, title);
    lblTitle_->repaint();
    prgProcess_->SetMax(static_cast<float>(lngValue));
    prgProcess_->SetValue(0);
}

void frmAdjustDB::ShowProgress(std::int32_t value, const QString& title) {
    // Clamps to the bar's maximum: with Max 40 and value 55, value becomes 40, so the label never
    // passes 100%.
    if (static_cast<double>(prgProcess_->Max()) < value) value = RoundToLong(prgProcess_->Max());
    if (!TrimBlanks(title).isEmpty()) {
        SetCaption(*lblTitle_, title);
        lblTitle_->repaint();
    }
    prgProcess_->SetValue(static_cast<float>(value));

    // Example: Max 40 and value 13 give 100 / 40 * 13 = 32.5, which rounds to even as 32%. A Max
    // of 0 throws kDivisionByZero, so a nonzero maximum must be set first.
    const long double percentage =
        CheckedMultiply(CheckedDivide(static_cast<long double>(100.0F),
                                      static_cast<long double>(prgProcess_->Max())),
                        static_cast<long double>(value));
    SetCaption(*lblProcess_, QString::number(RoundToLong(percentage)) + u'%');
    lblProcess_->repaint();

    // With current() this check is always false and no events are processed; the repaint calls
    // above are what bring the labels up to date during a run.
    if (environment_.userInputWaiting()) QCoreApplication::processEvents();
}

void frmAdjustDB::EnableButtons(bool enabled) {
    // The frame's visibility is the opposite of the buttons' state: while the buttons are off, the
    // progress frame shows.
    framProccess_->setVisible(!enabled);
    cmdBegin_->setEnabled(enabled);
    cmdCancel_->setEnabled(enabled);
}

}  // namespace bankdir
