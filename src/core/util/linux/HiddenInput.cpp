/*
 * Turns terminal echo off for the object's lifetime and puts the saved settings back when it is
 * destroyed; if standard input is no terminal or its settings cannot be read, nothing is changed
 * or restored.
 */
#include "HiddenInput.h"

#include <termios.h>
#include <unistd.h>

struct HiddenInput::Before {
    termios settings{};
};

HiddenInput::HiddenInput() {
    if (!::isatty(STDIN_FILENO))
        return;
    auto before = std::make_unique<Before>();
    if (::tcgetattr(STDIN_FILENO, &before->settings) != 0)
        return;
    termios quiet = before->settings;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    m_before = std::move(before);
}

HiddenInput::~HiddenInput() {
    if (m_before)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_before->settings);
}
