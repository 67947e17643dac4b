#include "SharedLinkHold.h"

#include "Module1.h"

#include <QObject>

// The number of holds taken on one module's link; a child of the module, so that it lives and ends
// with it.
class SharedHoldCount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int count = 0;

    static SharedHoldCount& Of(Module1& module) {
        auto* count = module.findChild<SharedHoldCount*>(QString(), Qt::FindDirectChildrenOnly);
        return count ? *count : *new SharedHoldCount(&module);
    }
};

SharedLinkHold::SharedLinkHold(Module1& module) : m_module(module) {
    ++SharedHoldCount::Of(module).count;
    module.LinkBusy = kTrue;
}

void SharedLinkHold::release() {
    if (!m_held)
        return;
    m_held = false;
    SharedHoldCount& holds = SharedHoldCount::Of(m_module);
    if (--holds.count == 0)
        m_module.LinkBusy = kFalse;
}

int SharedLinkHold::Count(Module1& module) {
    return SharedHoldCount::Of(module).count;
}

#include "SharedLinkHold.moc"
