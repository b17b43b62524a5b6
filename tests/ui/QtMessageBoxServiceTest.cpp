/*
 * Checks QtMessageBoxService: how prepare turns a flag sum into buttons, icon and default button,
 * what number show returns for each pressed button, and how a Taiwanese locale affects the box's
 * captions and text face. The Taiwanese test reruns itself in a child process, because Qt reads
 * the language only when the application starts. Presses are scripted with zero-delay timers that
 * fire inside the modal box's event loop.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "common/QStringPrinting.h"
#include "startup/MessageTexts.h"
#include "ui/QtMessageBoxService.h"
#include "ui/QtTranslations.h"

namespace uitest {
namespace {

using bankdir::QtMessageBoxService;
using Button = QMessageBox::StandardButton;

struct BoxCase {
    int flags;
    std::vector<Button> buttons;
    QMessageBox::Icon icon;
    Button defaultButton;
};

TEST(QtMessageBoxService, FlagsChooseButtonsIconAndDefault) {
    EnsureApplication();
    // Base values 0 to 5 pick the buttons, 16, 32, 48 and 64 pick the icon, and 256 or 512 make
    // the second or third button the default. For 768, which asks for a fourth button that the box
    // lacks, the first button is the default.
    const BoxCase cases[] = {
        {0, {Button::Ok}, QMessageBox::NoIcon, Button::Ok},
        {64, {Button::Ok}, QMessageBox::Information, Button::Ok},
        {4 + 64 + 256, {Button::Yes, Button::No}, QMessageBox::Information, Button::No},
        {4 + 32, {Button::Yes, Button::No}, QMessageBox::Question, Button::Yes},
        {1 + 48 + 256, {Button::Ok, Button::Cancel}, QMessageBox::Warning, Button::Cancel},
        {2 + 16 + 512,
         {Button::Abort, Button::Retry, Button::Ignore},
         QMessageBox::Critical,
         Button::Ignore},
        {3 + 512, {Button::Yes, Button::No, Button::Cancel}, QMessageBox::NoIcon, Button::Cancel},
        {5, {Button::Retry, Button::Cancel}, QMessageBox::NoIcon, Button::Retry},
        {768, {Button::Ok}, QMessageBox::NoIcon, Button::Ok},  // no fourth button: the first
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.flags);
        QMessageBox box;
        QtMessageBoxService::prepare(box, QStringLiteral("text"), c.flags, QStringLiteral("title"));
        std::vector<Button> shown;
        for (QAbstractButton* button : box.buttons()) shown.push_back(box.standardButton(button));
        // Both lists are sorted before comparing, because the order of the buttons in the box
        // depends on the platform's layout.
        std::sort(shown.begin(), shown.end());
        std::vector<Button> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(box.icon(), c.icon);
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton);
        EXPECT_EQ(box.text(), QStringLiteral("text"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("title"));
    }
}

TEST(QtMessageBoxService, EmptyTitleShowsTheApplicationName) {
    EnsureApplication();
    QMessageBox box;
    QtMessageBoxService::prepare(box, QStringLiteral("text"), 0, QString());
    // An empty title is replaced by the application name.
    EXPECT_EQ(box.windowTitle(), QCoreApplication::applicationName());
}

// Presses button of the modal box as soon as the box's event loop runs.
void pressWhenShown(Button button) {
    QTimer::singleShot(0, [button] {
        // By the time the timer fires, exec() has made the box the active modal widget, so the
        // lookup finds it.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(button)->click();
    });
}

TEST(QtMessageBoxService, AnswerIsThePressedButtonsNumber) {
    EnsureApplication();
    QtMessageBoxService service;
    // The Yes button returns 6, No returns 7, and Ok (below) returns 1.
    const std::pair<Button, int> presses[] = {{Button::Yes, 6}, {Button::No, 7}};
    for (const auto& [button, answer] : presses) {
        pressWhenShown(button);
        EXPECT_EQ(service.show(QStringLiteral("Continue?"), 4 + 64 + 256, QStringLiteral("t")),
                  answer);
    }
    pressWhenShown(Button::Ok);
    EXPECT_EQ(service.show(QStringLiteral("Done"), 64, QString()), 1);
}

// The font faces that draw text in font.
QSet<QString> facesDrawing(const QString& text, const QFont& font) {
    // One line over the whole text is enough, since each face used in it gets a glyph run.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> faces;
    // A set, so a face drawing several runs is counted once.
    for (const QGlyphRun& run : layout.glyphRuns()) faces.insert(run.rawFont().familyName());
    return faces;
}

// On a Taiwanese desktop the confirmation box reads Chinese throughout, and its Chinese text is
// drawn with the Traditional Chinese face, not with whichever face the desktop falls back to.
TEST(QtMessageBoxService, TaiwaneseDesktopGetsChineseButtonsInTheTraditionalFace) {
    if (!InChildProcess()) {
        // The child gets LANG=zh_TW.UTF-8 with the overriding variables removed, so Qt starts up
        // with the Taiwanese language.
        RunThisTestInChildProcess(EnvironmentWithLanguage(QStringLiteral("zh_TW.UTF-8")));
        return;
    }
    EnsureApplication();
    // The translations must be installed before the box is built, so its standard buttons get
    // translated captions.
    bankdir::InstallQtTranslations(*QCoreApplication::instance());  // as the program starts
    QMessageBox box;
    QtMessageBoxService::prepare(
        box, bankdir::LoadResString(102),
        bankdir::vbYesNo + bankdir::vbInformation + bankdir::vbDefaultButton2,
        bankdir::LoadResString(104));
    EXPECT_TRUE(box.button(Button::Yes)->text().contains(QString::fromUtf8("是")))
        << testing::PrintToString(box.button(Button::Yes)->text());
    EXPECT_TRUE(box.button(Button::No)->text().contains(QString::fromUtf8("否")))
        << testing::PrintToString(box.button(Button::No)->text());

    // The label's name is the one Qt gives the text label of a message box. Its font decides the
    // face that draws the message.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const QSet<QString> faces = facesDrawing(QString::fromUtf8("系統訊息"), label->font());
    // Exactly one face: any fallback face drawing part of the text would add a second entry.
    EXPECT_EQ(faces, QSet<QString>{QStringLiteral("AR PL UMing TW")});
}

}  // namespace
}  // namespace uitest
