/*
 * Provides the shared Qt application and a fixture that builds the main window for UI tests.
 * EnsureApplication makes one application object on its first call; a global test environment
 * calls it before any test, and WindowTest::SetUp calls it again. ScopedScreenAdjust sets the
 * global NoScreenAdjust for its lifetime and restores the previous value after. load builds the
 * window from the fixture's temporary folder, a 1024 x 768 screen, and callbacks that count
 * program ends and report inputWaiting_.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "startup/Globals.h"

namespace uitest {

void EnsureApplication() {
    // These are static because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    // A function-local static is built on the first call only, so later calls reuse the same
    // application.
    static QApplication application(argc, argv);
}

namespace {

// Makes the application before any test's fixture builds a widget.
class ApplicationEnvironment : public testing::Environment {
    void SetUp() override { EnsureApplication(); }
};

const testing::Environment* const applicationEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

ScopedScreenAdjust::ScopedScreenAdjust(bool noScreenAdjust) : earlier_(bankdir::NoScreenAdjust) {
    bankdir::NoScreenAdjust = noScreenAdjust;
}

ScopedScreenAdjust::~ScopedScreenAdjust() {
    bankdir::NoScreenAdjust = earlier_;
}

bankdir::ScreenMetrics Screen(int widthPixels, int heightPixels) {
    // At 15 twips per pixel, 1024 x 768 gives 15360.0 x 11520.0.
    return {widthPixels * 15.0, heightPixels * 15.0, 15.0F};
}

void WindowTest::SetUp() {
    EnsureApplication();
    ASSERT_TRUE(programFolder_.isValid());
}

void WindowTest::writeSettings(const QString& folderName, const QByteArray& content) {
    ASSERT_TRUE(QDir(programFolder_.path()).mkpath(folderName));
    QFile file(programFolder_.filePath(folderName + QStringLiteral("/Server.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bankdir::frmAdjustDB& WindowTest::load() {
    bankdir::frmAdjustDB::Environment environment{programFolder_.path(), Screen(1024, 768),
                                                  [this] { ++programEnds_; },
                                                  [this] { return inputWaiting_; }};
    // A second load in one test destroys the window the first one built.
    window_ = std::make_unique<bankdir::frmAdjustDB>(environment);
    return *window_;
}

}  // namespace uitest
