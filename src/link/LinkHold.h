#pragma once

#include "Module1.h"

// Raises LinkBusy, so that the live readings of the configuration screen stay off the link, and
// gives it back the state it had, also when the holder ends early.
class LinkHold {
public:
    explicit LinkHold(Module1& module) : m_module(module), m_before(module.LinkBusy) {
        module.LinkBusy = kTrue;
    }
    ~LinkHold() { release(); }
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;

    // Gives the flag back now rather than at the end of the scope.
    void release() {
        if (m_held)
            m_module.LinkBusy = m_before;
        m_held = false;
    }

private:
    Module1& m_module;
    Flag16 m_before;
    bool m_held = true;
};
