#pragma once

#include <QString>
#include <QStringList>

// The rules of Windows COM port names, kept free of Windows calls so that they hold the same on
// every platform: "COM<n>" for n from 1 to 255, opened as the device \\.\COM<n>.
namespace ComNames {

inline constexpr int kLastNumber = 255;

// n of "COM<n>" or "\\.\COM<n>" (any case, blanks around allowed), 0 for any other text or an n
// outside 1..kLastNumber.
int Number(const QString& name);

// "\\.\COM<n>", the form that opens every COM port (COM10 and above only open this way); empty for
// a number outside 1..kLastNumber.
QString DevicePath(int number);

// The COM names among these, each once, written "COM<n>", in number order (COM2 before COM10).
QStringList Ordered(const QStringList& names);

} // namespace ComNames
