#pragma once

#include <QPointer>

class Module1;
class SharedHoldCount;

// A hold on the link (LinkBusy) that windows take and give back in any order, unlike LinkHold, whose
// scopes nest: a window that stays open holds it from its load to its Exit, and other windows hold
// it around their own exchanges. LinkBusy stays raised while any hold is taken and is lowered when
// the last one is given back, so a window closed while another one waits neither lowers it under
// that one nor leaves it raised.
class SharedLinkHold {
public:
    explicit SharedLinkHold(Module1& module);
    ~SharedLinkHold() { release(); }
    SharedLinkHold(const SharedLinkHold&) = delete;
    SharedLinkHold& operator=(const SharedLinkHold&) = delete;

    // Gives the hold back now rather than at the end of the scope; a second call does nothing.
    void release();
    bool held() const { return m_held; }

    // How many holds are taken on this module's link.
    static int Count(Module1& module);

private:
    Module1& m_module;
    bool m_held = true;
};
