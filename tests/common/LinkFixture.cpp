#include "LinkFixture.h"

#include "Form_file_select.h"
#include "MeterConnection.h"
#include "SerialPortControl.h"

LinkFixture::LinkFixture(const QStringList& emulatorArgs, bool open, EmulatorProcess::Pacing pacing)
    : emulator(emulatorArgs, pacing) {
    // Through the --link path when there is one: a replugged device appears there again.
    const qsizetype link = emulatorArgs.indexOf(QStringLiteral("--link"));
    ports.setOverride(kPort, link >= 0 ? emulatorArgs.value(link + 1) : emulator.devicePath());
    module = std::make_unique<Module1>(&prompts, &settings, &ports);
    UseFileSelectWindow(*module);
    module->ComPort = kPort;
    if (open) {
        MeterConnection::OpenMeterPort(*module);
        module->MSComm1().setRThreshold(1);
    }
}
