#pragma once

class ConfigScreen;
class QString;

// Reads every setting of the configuration screen from the meter and writes its box or list: the
// unit lists from the codes already known, then the field steps in their fixed order. Each read is
// one raw exchange without echo check or second attempt; a read that gets no reply leaves its box
// or list as it was.
class ConfigRefresh {
public:
    explicit ConfigRefresh(ConfigScreen& screen) : m_screen(screen) {}

    // False when the screen was closed on the way; nothing more was touched then.
    bool ReadAll();
    // The four settings of the frequency output, through checked exchanges. A failed read shows 0.
    bool ReadFrequencyOutput();

private:
    ConfigScreen& m_screen;
};
