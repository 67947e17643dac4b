#pragma once

#include <QString>

#include <functional>
#include <optional>

class Module1;

// Checks a number typed at prompt before its set request goes out: a request that would carry a
// control character (a second command on the line) is refused with a beep, an entry that
// NumberEntry refuses with a beep and a message. True when the request may be sent.
bool AcceptTypedNumber(Module1& module, const QString& prompt, const QString& typed, const QString& request);

// A change written and read back: the set request, then the read request, each through
// Module1::Exchange with a pause of pauseMs after it, the link held meanwhile. The read-back's reply (empty
// when none came), or nothing when stillWanted() turned false after a wait (its window closed).
std::optional<QString> SetAndReadBack(Module1& module, const QString& set, const QString& read,
                                      const std::function<bool()>& stillWanted, int pauseMs = 0);
