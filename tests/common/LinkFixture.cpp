#include "LinkFixture.h"

#include "MeterConnection.h"
#include "SerialPortControl.h"

LinkFixture::LinkFixture(const QStringList& emulatorArgs, bool open, EmulatorProcess::Pacing pacing)
    : emulator(emulatorArgs, pacing) {
    ports.setOverride(kPort, emulator.devicePath());
    module = std::make_unique<Module1>(&prompts, &settings, &ports);
    module->ComPort = kPort;
    if (open) {
        MeterConnection::OpenMeterPort(*module);
        module->MSComm1().setRThreshold(1);
    }
}
