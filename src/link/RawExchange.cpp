/*
 * Helpers for raw request and reply exchanges on the module's link. SetAndReadBack sends a set and
 * then a read under a SharedLinkHold, so LinkBusy stays raised across both exchanges.
 */
#include "RawExchange.h"

#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SharedLinkHold.h"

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

std::optional<QString> SetAndReadBack(Module1& module, const QString& set, const QString& read,
                                      const std::function<bool()>& stillWanted, int pauseMs) {
    const SharedLinkHold hold(module);
    QString reply;
    // The read's reply overwrites the set's, so the text returned belongs to the read, and it is
    // empty when no line arrived. stillWanted is checked after each exchange and after each pause,
    // and nullopt means the caller no longer wanted the result.
    for (const QString& request : {set, read}) {
        RawExchange(module, request, reply);
        if (!stillWanted())
            return std::nullopt;
        if (pauseMs > 0) {
            module.WaitMs(pauseMs);
            if (!stillWanted())
                return std::nullopt;
        }
    }
    return reply;
}
