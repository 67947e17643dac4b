#pragma once

#include <QtGlobal>

// True/false flags shared between windows are 16-bit values: true is -1 (all bits set), false 0.
using Flag16 = qint16;
inline constexpr Flag16 kTrue = -1;
inline constexpr Flag16 kFalse = 0;
inline constexpr Flag16 ToFlag(bool value) {
    return value ? kTrue : kFalse;
}
