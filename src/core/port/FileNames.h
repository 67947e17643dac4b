#pragma once

#include <QString>

// Why a file cannot be written under name before anything is tried: a wildcard (* or ?) left in it
// from the picker's pattern, or a folder that does not exist. The empty text when neither holds.
QString UnwritableNameReason(const QString& name);

// The question asked before a chosen name replaces a file that exists.
QString ReplaceFileQuestion(const QString& name);
