#pragma once

#include <QString>

namespace bankdir {

// Flags and answers of a message box, with the platform's numbers (e.g. 324 = Yes/No,
// information icon, second button as default).
enum MsgBoxFlag {
    vbOKOnly = 0,
    vbYesNo = 4,
    vbCritical = 16,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
};
enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Shows message boxes. The program installs one that shows a modal box; tests and unattended
// runs install their own to answer and read them.
class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    // Returns the button pressed (MsgBoxResult). An empty title means the program's default.
    virtual int show(const QString& text, int flags, const QString& title) = 0;
};

// Installs service (not owned) for every later MsgBox; nullptr restores the default service,
// which writes "title: text" to standard error and answers the default button.
void SetMessageBoxService(MessageBoxService* service);

// The service that MsgBox uses now.
MessageBoxService* CurrentMessageBoxService();

int MsgBox(const QString& text, int flags = vbOKOnly, const QString& title = {});

// A box as one line of text, "title: text", for runs without a screen: an empty title is the
// program's name, line breaks in text become blanks and what cannot be printed is escaped
// (PrintableLine).
QString MessageLine(const QString& text, const QString& title);

}  // namespace bankdir
