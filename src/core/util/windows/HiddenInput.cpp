#include "HiddenInput.h"

#include <windows.h>

struct HiddenInput::Before {
    HANDLE input = nullptr;
    DWORD mode = 0;
};

HiddenInput::HiddenInput() {
    auto before = std::make_unique<Before>();
    before->input = GetStdHandle(STD_INPUT_HANDLE);
    // Fails when standard input is a pipe or a file rather than a console.
    if (before->input == INVALID_HANDLE_VALUE || !before->input ||
        !GetConsoleMode(before->input, &before->mode))
        return;
    SetConsoleMode(before->input, before->mode & ~DWORD(ENABLE_ECHO_INPUT));
    m_before = std::move(before);
}

HiddenInput::~HiddenInput() {
    if (m_before)
        SetConsoleMode(m_before->input, m_before->mode);
}
