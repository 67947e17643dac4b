/*
 * Holds are counted in the module: each constructor raises LinkBusy, and release lowers it only
 * when the count falls to zero.
 */
#include "LinkHold.h"

#include "Module1.h"

LinkHold::LinkHold(Module1& module) : m_module(module) {
    ++module.m_linkHolds;
    module.LinkBusy = kTrue;
}

void LinkHold::release() {
    if (!m_held)
        return;
    m_held = false;
    if (--m_module.m_linkHolds == 0)
        m_module.LinkBusy = kFalse;
}

int LinkHold::Count(Module1& module) {
    return module.LinkHolds();
}
