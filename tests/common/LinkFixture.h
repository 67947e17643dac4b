#pragma once

#include "ComPortMap.h"
#include "EmulatorProcess.h"
#include "MemorySettings.h"
#include "Module1.h"
#include "ScriptedPrompts.h"

#include <QStringList>
#include <memory>

// A Module1 whose port COM3 is a running emulator, opened for a direct line with reception on.
struct LinkFixture {
    explicit LinkFixture(const QStringList& emulatorArgs = {}, bool open = true,
                         EmulatorProcess::Pacing pacing = EmulatorProcess::Pacing::Fast);

    // Requests the meter received since the last clearLog(), each without its CR.
    QStringList requests() const { return emulator.requests(); }

    static constexpr int kPort = 3;
    EmulatorProcess emulator;
    MemorySettings settings;
    ComPortMap ports{&settings};
    ScriptedPrompts prompts;
    std::unique_ptr<Module1> module;
};
