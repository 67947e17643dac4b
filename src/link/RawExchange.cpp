#include "RawExchange.h"

#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"

bool RawExchange(Module1& module, const QString& request, QString& reply) {
    reply.clear();
    module.SendRequest(request);
    return module.AwaitReply(reply);
}

bool AcceptTypedNumber(Module1& module, const QString& typed, const QString& request) {
    if (Module1::HasEmbeddedControl(request) || !HoldsNumber(typed)) {
        module.prompts().Beep();
        return false;
    }
    return true;
}
