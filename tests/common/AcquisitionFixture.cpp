/*
 * Builds on MainWindowFixture with a temporary folder and a queue of file names for the
 * acquisition picker. A 5 ms timer polls the file picker window and, when it is visible, answers
 * it with the next queued name. The constructor waits for the first pass and for any activity and
 * scan to end. script queues the acquisition questions, and acquire fills the name queue and
 * clicks the acquire button.
 */
#include "AcquisitionFixture.h"

#include "Acquisition.h"
#include "Form1.h"
#include "Form_file_select.h"
#include "LiveScan.h"
#include "PickerAnswer.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

AcquisitionFixture::AcquisitionFixture(const QStringList& args, EmulatorProcess::Pacing pacing)
    : MainWindowFixture(args, true, pacing) {
    QObject::connect(&pickerWatch, &QTimer::timeout, [this] {
        Form_file_select& picker = FileSelectWindow(*module);
        if (!picker.isVisible() || picks.isEmpty())
            return;
        AnswerPicker(picker, picks.takeFirst());
    });
    pickerWatch.start(5);
    // Each wait has its own 60 s limit, and ready stays false if either one times out.
    ready = waitForFirstPass(60000) &&
            waitUntil([this] { return !form1()->ActivityRunning() && !form1()->scan().running(); }, 60000);
    if (ready)
        QObject::connect(&acq(), &Acquisition::started, [this] { emulator.clearLog(); });
}

Acquisition& AcquisitionFixture::acq() const {
    return form1()->acquisition();
}

void AcquisitionFixture::script(const QString& indexes, const QString& rate) {
    prompts.expectInput(QStringLiteral("Enter data indexes to collect (i.e 12,6,45...)"), indexes, QString());
    if (!rate.isNull())
        prompts.expectInput(QStringLiteral("Enter sample rate in seconds"), rate,
                            QStringLiteral("Sample Rate"));
}

void AcquisitionFixture::acquire(const QStringList& names) {
    picks = names;
    QTest::mouseClick(form().Command_acq, Qt::LeftButton);
}

bool AcquisitionFixture::waitRows(qint64 rows, int timeoutMs) {
    // Compares the acquisition's sample count, so it returns true as soon as at least rows samples
    // have been taken.
    return waitUntil([&] { return acq().samples() >= rows; }, timeoutMs);
}

bool AcquisitionFixture::stop() {
    QTest::mouseClick(form().Command_stop, Qt::LeftButton);
    return waitUntil([this] { return acq().state() == Acquisition::State::Idle; });
}
