#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "ui/frmAdjustDB.h"

namespace uitest {

// The application object every window test needs; made before the first test runs.
void EnsureApplication();

// Keeps NoScreenAdjust for the test's lifetime, then puts back the earlier state.
class ScopedScreenAdjust {
  public:
    explicit ScopedScreenAdjust(bool noScreenAdjust);
    ~ScopedScreenAdjust();
    ScopedScreenAdjust(const ScopedScreenAdjust&) = delete;
    ScopedScreenAdjust& operator=(const ScopedScreenAdjust&) = delete;

  private:
    bool earlier_;
};

// A screen of widthPixels x heightPixels at 15 twips per pixel.
bankdir::ScreenMetrics Screen(int widthPixels, int heightPixels);

// The main window as start-up loads it (screen adjustment off) on a 1024 x 768 screen, with a
// program folder of the test's own. The exit button's end of the program is counted, and the
// answer to "is user input waiting" is the test's to give.
class WindowTest : public testing::Test {
  protected:
    void SetUp() override;

    // Writes the settings file into folderName under the program folder.
    void writeSettings(const QString& folderName, const QByteArray& content);
    // Builds and loads the window.
    bankdir::frmAdjustDB& load();

    template <typename Control>
    Control& control(const char* name) {
        auto* found = window_->findChild<Control*>(QString::fromUtf8(name));
        if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }

    QTemporaryDir programFolder_;
    int programEnds_ = 0;
    bool inputWaiting_ = false;
    ScopedScreenAdjust screenAdjust_{true};
    std::unique_ptr<bankdir::frmAdjustDB> window_;
};

}  // namespace uitest
