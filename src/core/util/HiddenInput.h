#pragma once

#include <memory>

// Switches the echo of the terminal or console on standard input off for as long as it lives, for
// typing a password; the echo comes back on destruction. Nothing happens when standard input is no
// terminal.
class HiddenInput {
public:
    HiddenInput();
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

    // Whether standard input is a terminal whose echo is off now.
    bool active() const { return m_before != nullptr; }

private:
    struct Before; // what the terminal was set to
    std::unique_ptr<Before> m_before;
};
