#pragma once

#include <QStringList>

#include <functional>

class ConfigScreen;

// One tick of the configuration screen's live readings: the access rules, the readings of the panel
// through checked exchanges, the active gas curve of a two-curve meter and the unit codes.
class LiveReadings {
public:
    // closeScreen closes the screen as its "Exit" does.
    LiveReadings(ConfigScreen& screen, std::function<void()> closeScreen)
        : m_screen(screen), m_closeScreen(std::move(closeScreen)) {}

    void Tick();

    // The calibration boxes that access level 1 may not see.
    static const QStringList& CalibrationBoxes();

private:
    bool takeReadings();

    ConfigScreen& m_screen;
    std::function<void()> m_closeScreen;
};
