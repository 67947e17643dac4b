#include "LinkHold.h"

#include "Module1.h"

#include <QObject>

// The number of holds taken on one module's link; a child of the module, so that it lives and ends
// with it.
class LinkHoldCount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int count = 0;

    static LinkHoldCount& Of(Module1& module) {
        auto* count = module.findChild<LinkHoldCount*>(QString(), Qt::FindDirectChildrenOnly);
        return count ? *count : *new LinkHoldCount(&module);
    }
};

LinkHold::LinkHold(Module1& module) : m_module(module) {
    ++LinkHoldCount::Of(module).count;
    module.LinkBusy = kTrue;
}

void LinkHold::release() {
    if (!m_held)
        return;
    m_held = false;
    LinkHoldCount& holds = LinkHoldCount::Of(m_module);
    if (--holds.count == 0)
        m_module.LinkBusy = kFalse;
}

int LinkHold::Count(Module1& module) {
    return LinkHoldCount::Of(module).count;
}

#include "LinkHold.moc"
