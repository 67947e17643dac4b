#pragma once

// The meter's indexes that hold passwords: the parameter list shows them as stars and the service
// history keeps only a mask in their place.
constexpr bool IsPasswordIndex(int index) {
    return index == 24 || index == 42;
}
