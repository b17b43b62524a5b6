/*
 * Routes every MsgBox call through one replaceable service pointer. It starts at a built-in
 * service that prints the box as one line on standard error and answers as if the default button
 * were pressed. Services are not owned, and installing null falls back to the built-in one.
 */
#include "startup/MessageBox.h"

#include <QCoreApplication>
#include <QTextStream>

#include "startup/PrintableText.h"

namespace bankdir {

namespace {

// Writes the box to standard error and answers its default button, for runs without a screen.
class StandardErrorMessageBox : public MessageBoxService {
  public:
    int show(const QString& text, int flags, const QString& title) override {
        QTextStream(stderr) << MessageLine(text, title) << Qt::endl;
        return defaultAnswer(flags);
    }

  private:
    static int defaultAnswer(int flags) {
        constexpr int kButtonsMask = 7;  // the low three bits choose the buttons
        const bool secondIsDefault = (flags & vbDefaultButton2) != 0;
        // Example: flags 324 = 256 + 64 + 4. The low three bits give 4 (Yes/No) and bit 256 is
        // set, so the answer is vbNo. Any other button set answers vbOK.
        if ((flags & kButtonsMask) == vbYesNo) return secondIsDefault ? vbNo : vbYes;
        return vbOK;
    }
};

StandardErrorMessageBox standardErrorService;
MessageBoxService* currentService = &standardErrorService;

}  // namespace

void SetMessageBoxService(MessageBoxService* service) {
    currentService = service != nullptr ? service : &standardErrorService;
}

MessageBoxService* CurrentMessageBoxService() {
    return currentService;
}

int MsgBox(const QString& text, int flags, const QString& title) {
    return currentService->show(text, flags, title);
}

QString MessageLine(const QString& text, const QString& title) {
    return (title.isEmpty() ? QCoreApplication::applicationName() : title) + QStringLiteral(": ") +
           PrintableLine(text);
}

}  // namespace bankdir
