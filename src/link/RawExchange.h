#pragma once

#include <QString>

class Module1;

// One attempt of the raw pair SendRequest/AwaitReply, from an empty reply: a missing reply reads as
// the empty text, never as the reply of an earlier exchange. True when a line arrived.
bool RawExchange(Module1& module, const QString& request, QString& reply);

// Checks a typed number before its set request goes out: an entry that does not begin with a
// number, or a request that would carry a control character (a second command on the line), is
// refused with a beep. True when the request may be sent.
bool AcceptTypedNumber(Module1& module, const QString& typed, const QString& request);
