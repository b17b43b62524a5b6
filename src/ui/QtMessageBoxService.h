#pragma once

#include "startup/MessageBox.h"

class QMessageBox;

namespace bankdir {

// Shows each message as a modal QMessageBox: the flags choose the buttons (low three bits),
// the icon (16, 32, 48, 64) and the default button (0, 256, 512, 768); the answer is the pressed
// button's number (vbOK, vbCancel, vbYes, vbNo, ...). An empty title shows the application name.
// Boxes are drawn in the main window's font face.
class QtMessageBoxService : public MessageBoxService {
  public:
    int show(const QString& text, int flags, const QString& title) override;

    // The box show() would display, not yet shown; each button carries its answer in the
    // "answer" property.
    static void prepare(QMessageBox& box, const QString& text, int flags, const QString& title);
};

}  // namespace bankdir
