/*
 * Refuses typed entries before their set request goes out, and runs a set with its read-back under
 * one LinkHold. It gives up as soon as the caller no longer wants the result.
 */
#include "SetAndReadBack.h"

#include "LinkHold.h"
#include "Module1.h"
#include "NumberEntry.h"
#include "Prompts.h"

bool AcceptTypedNumber(Module1& module, const QString& prompt, const QString& typed, const QString& request) {
    if (Module1::HasEmbeddedControl(request)) {
        module.prompts().Beep();
        return false;
    }
    return NumberEntry::Accept(module.prompts(), prompt, typed);
}

std::optional<QString> SetAndReadBack(Module1& module, const QString& set, const QString& read,
                                      const std::function<bool()>& stillWanted, int pauseMs) {
    const LinkHold hold(module);
    QString reply;
    // Each Exchange overwrites reply, so only the read's reply is returned.
    for (const QString& request : {set, read}) {
        module.Exchange(request, reply);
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
