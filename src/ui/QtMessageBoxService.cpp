/*
 * Builds and runs a modal QMessageBox from message-box flags. The low three bits choose the
 * buttons, bits 0x70 the icon and bits 8 and 9 the default button. Each button carries its answer
 * code as a dynamic property, which show reads back from the pressed button.
 */
#include "ui/QtMessageBoxService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "ui/FontFaces.h"

namespace bankdir {

namespace {

constexpr char kAnswerProperty[] = "answer";

// Answer codes for the buttons of sets 2 and 5.
enum MoreAnswers { vbAbort = 3, vbRetry = 4, vbIgnore = 5 };

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each button set (flags & 7), left to right.
std::vector<ButtonChoice> buttonsOf(int flags) {
    // Any set not listed here gets a lone OK.
    switch (flags & 7) {
        case 1:
            return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        case 2:
            return {{QMessageBox::Abort, vbAbort},
                    {QMessageBox::Retry, vbRetry},
                    {QMessageBox::Ignore, vbIgnore}};
        case 3:
            return {{QMessageBox::Yes, vbYes},
                    {QMessageBox::No, vbNo},
                    {QMessageBox::Cancel, vbCancel}};
        case vbYesNo:
            return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        case 5:
            return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
        default:
            return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconOf(int flags) {
    // A combination of icon bits that matches no case gives no icon.
    switch (flags & 0x70) {
        case vbCritical:
            return QMessageBox::Critical;
        case 32:
            return QMessageBox::Question;
        case vbExclamation:
            return QMessageBox::Warning;
        case vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

void QtMessageBoxService::prepare(QMessageBox& box, const QString& text, int flags,
                                  const QString& title) {
    // An empty title falls back to the application name.
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    UseWindowFontFace(box);
    box.setText(text);
    box.setIcon(iconOf(flags));
    const std::vector<ButtonChoice> choices = buttonsOf(flags);
    for (const ButtonChoice& choice : choices) {
        box.addButton(choice.button)->setProperty(kAnswerProperty, choice.answer);
    }
    // Bits 8 and 9 give the default's position, 0 to 3; one past the last button falls back to the
    // first, e.g. flags 0x200 on an OK/Cancel box picks OK.
    const auto defaultIndex = static_cast<std::size_t>((flags >> 8) & 3);
    const ButtonChoice& defaultChoice =
        choices.at(defaultIndex < choices.size() ? defaultIndex : 0);
    box.setDefaultButton(defaultChoice.button);
}

int QtMessageBoxService::show(const QString& text, int flags, const QString& title) {
    QMessageBox box;
    prepare(box, text, flags, title);
    box.exec();
    const QAbstractButton* pressed = box.clickedButton();
    // Esc and the close box press the escape button Qt picks (Cancel, No or a lone OK).
    return pressed != nullptr ? pressed->property(kAnswerProperty).toInt() : vbCancel;
}

}  // namespace bankdir
