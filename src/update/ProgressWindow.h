#pragma once

#include <QString>
#include <cstdint>
#include <utility>

namespace bankdir {

// What the update needs of the main window: the server label, the company label, the progress
// frame (title, bar, percentage) and the two buttons. frmAdjustDB implements it.
class ProgressWindow {
  public:
    virtual ~ProgressWindow() = default;

    [[nodiscard]] virtual QString serverName() const = 0;      // caption of lblSqlServer
    virtual void setDatabaseCaption(const QString& text) = 0;  // caption of lblDB
    virtual void setTitleCaption(const QString& text) = 0;     // caption of lblTitle
    [[nodiscard]] virtual float barMaximum() const = 0;        // prgProcess
    virtual void setBarMaximum(float maximum) = 0;             // throws db::Error when <= 0
    virtual void setBarValue(float value) = 0;                 // throws when outside 0..max

    virtual void Processing(std::int32_t lngValue, const QString& strTitle) = 0;
    virtual void ShowProgress(std::int32_t value, const QString& title) = 0;
    virtual void EnableButtons(bool enabled) = 0;
};

// A window that passes every call on to another one; a decorator overrides what it adds to.
class ForwardingProgressWindow : public ProgressWindow {
  public:
    explicit ForwardingProgressWindow(ProgressWindow& window) : window_(window) {}

    [[nodiscard]] QString serverName() const override { return window_.serverName(); }
    void setDatabaseCaption(const QString& text) override { window_.setDatabaseCaption(text); }
    void setTitleCaption(const QString& text) override { window_.setTitleCaption(text); }
    [[nodiscard]] float barMaximum() const override { return window_.barMaximum(); }
    void setBarMaximum(float maximum) override { window_.setBarMaximum(maximum); }
    void setBarValue(float value) override { window_.setBarValue(value); }
    void Processing(std::int32_t lngValue, const QString& strTitle) override {
        window_.Processing(lngValue, strTitle);
    }
    void ShowProgress(std::int32_t value, const QString& title) override {
        window_.ShowProgress(value, title);
    }
    void EnableButtons(bool enabled) override { window_.EnableButtons(enabled); }

  private:
    ProgressWindow& window_;
};

// A window that shows nothing, for a company worked on away from the window's thread; it only
// names the server and keeps the bar's maximum.
class SilentProgressWindow : public ProgressWindow {
  public:
    explicit SilentProgressWindow(QString serverName) : serverName_(std::move(serverName)) {}

    [[nodiscard]] QString serverName() const override { return serverName_; }
    void setDatabaseCaption(const QString& /*text*/) override {}
    void setTitleCaption(const QString& /*text*/) override {}
    [[nodiscard]] float barMaximum() const override { return barMaximum_; }
    void setBarMaximum(float maximum) override { barMaximum_ = maximum; }
    void setBarValue(float /*value*/) override {}
    void Processing(std::int32_t /*lngValue*/, const QString& /*strTitle*/) override {}
    void ShowProgress(std::int32_t /*value*/, const QString& /*title*/) override {}
    void EnableButtons(bool /*enabled*/) override {}

  private:
    QString serverName_;
    float barMaximum_ = 0;
};

}  // namespace bankdir
