/*
 * Owns the live scan timer's running state, which an activity, the configuration screen or the
 * program's end may each hold off. Every restart goes through resume, which refuses while the
 * screen is open or after stopForGood. Pause stops the timer when it is built and restarts it on
 * destruction only if it was running then.
 */
#include "ScanSwitch.h"

#include <QTimer>

bool ScanSwitch::on() const {
    return m_timer.isActive();
}

void ScanSwitch::toggle() {
    if (m_screenOpen || m_stopped)
        return;
    if (m_timer.isActive())
        m_timer.stop();
    else
        m_timer.start();
}

void ScanSwitch::switchOff() {
    m_timer.stop();
}

ScanSwitch::Pause::Pause(ScanSwitch& scan) : m_scan(scan), m_foundOn(scan.m_timer.isActive()) {
    scan.m_timer.stop();
}

ScanSwitch::Pause::~Pause() {
    if (m_foundOn)
        m_scan.resume();
}

void ScanSwitch::screenOpened(bool foundOn) {
    if (!m_screenOpen) {
        m_screenOpen = true;
        // Only the first opening records the state, so a repeated screenOpened keeps the earlier
        // answer.
        m_onAfterScreen = foundOn || m_timer.isActive();
    }
    m_timer.stop();
}

void ScanSwitch::screenClosed() {
    if (!m_screenOpen)
        return;
    m_screenOpen = false;
    if (m_onAfterScreen)
        resume();
}

void ScanSwitch::stopForGood() {
    m_stopped = true;
    m_timer.stop();
}

void ScanSwitch::resume() {
    if (!m_screenOpen && !m_stopped)
        m_timer.start();
}
