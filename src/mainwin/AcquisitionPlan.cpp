/*
 * Leads the user through the questions for an acquisition and checks each answer. Ask takes the
 * indexes, the sample period and the workbook name in that order and confirms replacing files.
 * ParseIndexes, IndexesRefusal and PeriodMs turn typed text into checked values, and
 * ChooseWorkbookName repeats the file picker until it gets a usable name. Most boxes are followed
 * by a check of ActivitiesStopped, so an exit that begins while a box is open ends the asking with
 * nothing.
 */
#include "AcquisitionPlan.h"

#include "AcquisitionJournal.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace AcquisitionPlanning {

namespace {
const QString kIndexesQuestion = QStringLiteral("Enter data indexes to collect (i.e 12,6,45...)");
const QString kRateQuestion = QStringLiteral("Enter sample rate in seconds");
const QString kRateTitle = QStringLiteral("Sample Rate");
const QString kFilePattern = QStringLiteral("*.xls");
const QString kExtension = QStringLiteral(".xls");
const QString kNeedsExtension = QStringLiteral("File need to have a .xls extension");
const QString kOverwrite = QStringLiteral("File exist, overwrite ?");

QString WildcardRefusal(const QString& name) {
    return QStringLiteral("The name %1 holds a wildcard (* or ?): type the name of the file to write.")
        .arg(name);
}

// The workbook's name: the picker again until the name holds ".xls" and no wildcard; empty when
// the user cancelled.
QString ChooseWorkbookName(Module1& module) {
    // Each pass either returns or shows a refusal box and asks again.
    for (;;) {
        const QString name = module.PickFileName(kFilePattern);
        // The program may have begun ending while the picker was open, so that is checked before
        // the name is used.
        if (name.isEmpty() || module.ActivitiesStopped())
            return {};
        // The name only has to hold ".xls" somewhere, so "a.xls.txt" passes as well.
        if (!name.contains(kExtension))
            module.prompts().MsgBox(kNeedsExtension);
        // The pattern itself comes back when OK is pressed at once; it names no file anyone meant.
        else if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')))
            module.prompts().MsgBox(WildcardRefusal(name));
        else
            return name;
        // Checked again after the refusal box, which can be open when the program begins ending.
        if (module.ActivitiesStopped())
            return {};
    }
}
} // namespace

QString ChooseNewWorkbookName(Module1& module) {
    for (;;) {
        const QString name = ChooseWorkbookName(module);
        // An empty name (a cancel) and the name of a file that does not exist yet both go back at
        // once.
        if (name.isEmpty() || !QFileInfo::exists(name))
            return name;
        const bool replace =
            module.prompts().MsgBox(kOverwrite, Prompts::Buttons::OkCancel) == Prompts::Answer::Ok;
        // Checked after the box, before its answer is used; Cancel goes back to the picker.
        if (module.ActivitiesStopped())
            return {};
        if (replace)
            return name;
    }
}

QList<int> ParseIndexes(const QString& answer) {
    QList<int> indexes;
    for (const QString& item : answer.split(QLatin1Char(',')))
        indexes.append(int(std::clamp<qint64>(WholeNumber(LeadingNumber(item)), INT_MIN, INT_MAX)));
    return indexes;
}

QString IndexesRefusal(const QList<int>& indexes) {
    // The count is checked before the values, so 22 items get the count message even when one of
    // them is also out of range.
    if (indexes.size() > kMaxIndexes)
        return QStringLiteral("At most %1 indexes can be collected at a time; %2 were entered.")
            .arg(kMaxIndexes)
            .arg(indexes.size());
    for (const int index : indexes)
        if (index < 0 || index > kMaxIndex)
            return QStringLiteral("Index %1 cannot be collected: a meter index is from 0 to %2.")
                .arg(index)
                .arg(kMaxIndex);
    return {};
}

std::optional<int> PeriodMs(double seconds) {
    // Written as a negation so that NaN is refused along with negatives.
    if (!(seconds >= 0))
        return std::nullopt;
    const qint64 ms = WholeNumber(seconds * 1000);
    // For example, 70 seconds gives 70000 ms, which is above 65535 and is refused; 0 is accepted.
    if (ms > kMaxPeriodMs)
        return std::nullopt;
    return int(ms);
}

std::optional<AcquisitionPlan> Ask(Module1& module) {
    Prompts& prompts = module.prompts();
    AcquisitionPlan plan;
    const QString indexes = prompts.InputBox(kIndexesQuestion);
    if (indexes.isEmpty() || module.ActivitiesStopped())
        return std::nullopt;
    plan.indexes = ParseIndexes(indexes);
    if (const QString refusal = IndexesRefusal(plan.indexes); !refusal.isEmpty()) {
        prompts.MsgBox(refusal);
        return std::nullopt;
    }

    const QString rate = prompts.InputBox(kRateQuestion, kRateTitle, QStringLiteral("1"));
    if (rate.isEmpty() || module.ActivitiesStopped())
        return std::nullopt;
    const std::optional<int> periodMs = PeriodMs(LeadingNumber(rate));
    if (!periodMs) {
        // kMaxPeriodMs shown in seconds with three decimals: "65.535".
        prompts.MsgBox(QStringLiteral("The sample rate must be from 0 to %1 seconds.")
                           .arg(QString::number(kMaxPeriodMs / 1000.0, 'f', 3)));
        return std::nullopt;
    }
    plan.periodMs = *periodMs;

    // The plain picker is used here, not ChooseNewWorkbookName, because the replace question below
    // also covers the journal.
    plan.fileName = ChooseWorkbookName(module);
    if (plan.fileName.isEmpty())
        return std::nullopt;
    // The journal beside the workbook is part of it: an earlier one is not replaced unasked either.
    const QString journal = AcquisitionJournal::PathFor(plan.fileName);
    if (QFileInfo::exists(plan.fileName) || QFileInfo::exists(journal)) {
        if (prompts.MsgBox(kOverwrite, Prompts::Buttons::OkCancel) != Prompts::Answer::Ok ||
            module.ActivitiesStopped())
            return std::nullopt;
        // Both files are deleted as soon as the user agrees, before any sample is taken.
        QFile::remove(plan.fileName);
        QFile::remove(journal);
    }
    return plan;
}

} // namespace AcquisitionPlanning
