#pragma once

#include <QString>

#include "db/Error.h"

namespace bankdir {

// The platform's run-time errors that the shared classes raise themselves, with the numbers and
// descriptions the accounting system's tools show for them.
namespace runtime_error {

inline db::Error InvalidProcedureCall() {
    return {5, QStringLiteral("Invalid procedure call or argument")};
}
inline db::Error Overflow() {
    return {6, QStringLiteral("Overflow")};
}
inline db::Error SubscriptOutOfRange() {
    return {9, QStringLiteral("Subscript out of range")};
}
inline db::Error TypeMismatch() {
    return {13, QStringLiteral("Type mismatch")};
}
inline db::Error ObjectNotSet() {
    return {91, QStringLiteral("Object variable or With block variable not set")};
}
inline db::Error InvalidUseOfNull() {
    return {94, QStringLiteral("Invalid use of Null")};
}
inline db::Error DuplicateKey() {
    return {457,
            QStringLiteral("This key is already associated with an element of this collection")};
}

}  // namespace runtime_error
}  // namespace bankdir
