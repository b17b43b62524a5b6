#pragma once

#include <QString>

#include "common/RuntimeError.h"
#include "db/Value.h"

namespace bankdir {

// A field's value as text, for a place that cannot take a null: a null throws db::Error 94.
inline QString NonNullText(const db::Value& value) {
    if (value.isNull()) {
        throw runtime_error::InvalidUseOfNull();
    }
    return value.toText();
}

}  // namespace bankdir
