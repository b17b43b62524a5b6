/*
 * Test helpers for the program's start-up code: a message box that records each text, flag set and
 * title it is given and answers without a person, a reset of the program-wide variables between
 * tests, and a program folder holding DATA/logins.ini copied from the source tree plus an optional
 * Server.ini.
 */
#include "ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "startup/Globals.h"
#include "support/TestServer.h"

namespace programtest {

int RecordingMessageBox::show(const QString& text, int flags, const QString& title) {
    shown.push_back({text, flags, title});
    // A box counts as Yes/No only when every bit of vbYesNo is set; it then returns confirmation
    // (vbYes unless a test changes it), and any other box returns vbOK.
    return (flags & bankdir::vbYesNo) == bankdir::vbYesNo ? confirmation : bankdir::vbOK;
}

QStringList RecordingMessageBox::texts() const {
    QStringList result;
    for (const Shown& box : shown) result << box.text;
    return result;
}

void ResetProgramVariables() {
    bankdir::ServerConnection.reset();
    bankdir::KeyConnection.reset();
    bankdir::CompanyConnection.reset();
    bankdir::SourceConnection.reset();
    bankdir::UseBuiltInLogin = false;
    bankdir::NoScreenAdjust = false;
    bankdir::SystemCode.clear();
    bankdir::CurrentDatabase.clear();
}

QString ShippedLoginSettings() {
    return QDir(testsupport::testDataPath(".")).absoluteFilePath("../../src/startup/logins.ini");
}

void MakeProgramFolder(const QTemporaryDir& folder, const QByteArray& serverIni) {
    const QDir program(folder.path());
    if (!folder.isValid() || !program.mkdir("DATA") ||
        !QFile::copy(ShippedLoginSettings(), program.filePath("DATA/logins.ini")))
        throw std::runtime_error("cannot make a program folder in " + folder.path().toStdString());
    // An empty serverIni leaves DATA without a Server.ini, for tests that start without one.
    if (serverIni.isEmpty()) return;
    QFile ini(program.filePath("DATA/Server.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(serverIni) != serverIni.size())
        throw std::runtime_error("cannot write Server.ini");
}

QByteArray ServerNameLine() {
    return "ServerName=" + testsupport::serverHost().toLatin1() + "\r\n";
}

}  // namespace programtest
