#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "ui/ScreenMetrics.h"
#include "update/ProgressWindow.h"

class QFrame;
class QLabel;
class QPushButton;

namespace bankdir {

class ProgressBarControl;

// The program's one window: a banner with the overwrite notice, the SQL Server the update works
// on, a progress frame shown while it works, and the start and exit buttons.
class frmAdjustDB : public QWidget, public ProgressWindow {
    Q_OBJECT

  public:
    // What the window reads from outside; current() gives the running program's.
    struct Environment {
        QString programFolder;  // its data folder holds Server.ini
        ScreenMetrics screen;
        std::function<void()> endProgram;        // the exit button's end of the program
        std::function<bool()> userInputWaiting;  // asked after each progress step

        static Environment current();
    };

    // Builds the window and loads it; a failing load throws db::Error.
    explicit frmAdjustDB(Environment environment = Environment::current());

    // ProgressWindow
    [[nodiscard]] QString serverName() const override;
    void setDatabaseCaption(const QString& text) override;
    void setTitleCaption(const QString& text) override;
    [[nodiscard]] float barMaximum() const override;
    void setBarMaximum(float maximum) override;
    void setBarValue(float value) override;
    void Processing(std::int32_t lngValue, const QString& strTitle) override;
    void ShowProgress(std::int32_t value, const QString& title) override;
    void EnableButtons(bool enabled) override;

    [[nodiscard]] float barValue() const;

  private:
    void buildControls();
    void buildProgressFrame();
    void buildBanner();
    void Form_Load();
    void cmdBegin_Click();
    void cmdCancel_Click();

    Environment environment_;
    QString defaultProgressTitle_;

    QFrame* framProccess_ = nullptr;
    ProgressBarControl* prgProcess_ = nullptr;
    QLabel* lblDB_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblProcess_ = nullptr;
    std::array<QLabel*, 2> lblMessage_{};
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdBegin_ = nullptr;
    QLabel* lblSqlServer_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* lblFileName_ = nullptr;
};

}  // namespace bankdir
