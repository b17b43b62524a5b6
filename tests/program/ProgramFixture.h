#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "startup/MessageBox.h"

namespace programtest {

// Keeps every message box shown; answers a Yes/No box with confirmation and any other with OK.
class RecordingMessageBox : public bankdir::MessageBoxService {
  public:
    struct Shown {
        QString text;
        int flags;
        QString title;
    };
    int show(const QString& text, int flags, const QString& title) override;
    [[nodiscard]] QStringList texts() const;

    int confirmation = bankdir::vbYes;
    std::vector<Shown> shown;
};

// The program-wide variables as they are when the program starts.
void ResetProgramVariables();

// The login settings file shipped with the program, in the source tree.
QString ShippedLoginSettings();

// Makes folder a program folder: DATA/logins.ini as shipped, and DATA/Server.ini with
// serverIni unless it is empty.
void MakeProgramFolder(const QTemporaryDir& folder, const QByteArray& serverIni = {});

// "ServerName=<test server>" and a line end.
QByteArray ServerNameLine();

}  // namespace programtest
