#pragma once

#include <QList>
#include <QString>

#include <optional>

class Module1;

// What the user chose for a data acquisition.
struct AcquisitionPlan {
    QList<int> indexes; // meter indexes in the order typed
    int periodMs = 0;   // the sample timer's interval; 0 takes one sample and waits for "Stop"
    QString fileName;   // the workbook's name as chosen
};

namespace AcquisitionPlanning {

inline constexpr int kMaxIndexes = 21;
inline constexpr int kMaxIndex = 300;      // the highest index a request may carry
inline constexpr int kMaxPeriodMs = 65535; // the sample timer's longest interval

// The indexes of the answer to the indexes question: split at commas, each item read as a number and
// rounded, halves to the even neighbour; an item without a number is index 0.
QList<int> ParseIndexes(const QString& answer);
// Why the indexes cannot be collected (too many, one outside 0 to 300); empty when they can.
QString IndexesRefusal(const QList<int>& indexes);
// The sample timer's interval for a period typed in seconds; nothing when it is negative or longer
// than the timer can count.
std::optional<int> PeriodMs(double seconds);

// The name of a workbook to save: the picker until it names a ".xls" file, and whether to replace
// a file of that name; empty when the user cancelled or the program is ending.
QString ChooseNewWorkbookName(Module1& module);

// The asking steps: indexes, sample rate, file name (until it names a ".xls" file or the user
// cancels) and, when the file or its journal exists, whether to replace them, which deletes them. Nothing
// when the user cancelled, an answer was refused (a box has said why) or the program is ending.
std::optional<AcquisitionPlan> Ask(Module1& module);

} // namespace AcquisitionPlanning
