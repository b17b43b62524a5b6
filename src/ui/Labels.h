#pragma once

#include <QString>

class QLabel;

namespace bankdir {

// Makes label take the width of each caption given through SetCaption, as a label sized to its
// text does; its left, top and height stay.
void SetAutoSize(QLabel& label);

// Sets label's caption (and its width, for a label made auto-sizing).
void SetCaption(QLabel& label, const QString& caption);

}  // namespace bankdir
