#pragma once

#include <QString>
#include <cstdint>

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

}  // namespace bankdir
