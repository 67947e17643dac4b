#pragma once

class QTimer;

// The live scan's switch (the enabled state of Timer3) and who may throw it. An activity of the
// main window switches the scan off for its length and gives it back as it found it; while the
// configuration screen is open the scan stays off, and the screen's closing gives back the state
// from before its login; once the program is ending the scan never runs again.
class ScanSwitch {
public:
    explicit ScanSwitch(QTimer& timer) : m_timer(timer) {}

    bool on() const;
    // The user's "Scan enable/disable": does nothing while the configuration screen holds the scan.
    void toggle();

    // Plain switching for an activity that spans many turns of the event loop (a data acquisition):
    // off, and on again unless the configuration screen holds the scan or the program is ending.
    void switchOff();
    void switchOn() { resume(); }

    // Holds the scan off for an activity's length.
    class Pause {
    public:
        explicit Pause(ScanSwitch& scan);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        bool foundOn() const { return m_foundOn; }

    private:
        ScanSwitch& m_scan;
        bool m_foundOn;
    };

    // The configuration screen opens and closes. foundOn: the scan's state before the activity that
    // opened the screen switched it off.
    void screenOpened(bool foundOn);
    void screenClosed();
    bool heldByScreen() const { return m_screenOpen; }

    // The program is ending.
    void stopForGood();

private:
    void resume();

    QTimer& m_timer;
    bool m_screenOpen = false;
    bool m_onAfterScreen = false;
    bool m_stopped = false;
};
