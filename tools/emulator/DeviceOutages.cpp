#include "DeviceOutages.h"

#include "FaultJournal.h"

#include <QDebug>

DeviceOutages::DeviceOutages(Plug plug, FaultJournal* journal, quint32 seed, int meanIntervalMs,
                             QObject* parent)
    : QObject(parent), m_plug(std::move(plug)), m_journal(journal), m_random(seed),
      m_meanIntervalMs(meanIntervalMs) {
    m_timer.setSingleShot(true);
    armNext();
}

void DeviceOutages::armNext() {
    disconnect(&m_timer, nullptr, this, nullptr);
    connect(&m_timer, &QTimer::timeout, this, &DeviceOutages::unplug);
    // Anywhere from half to one and a half times the mean interval.
    m_timer.start(std::uniform_int_distribution(m_meanIntervalMs / 2, m_meanIntervalMs * 3 / 2)(m_random));
}

void DeviceOutages::unplug() {
    if (const QString problem = m_plug(false); !problem.isEmpty()) {
        qWarning().noquote() << "kz9-emulator: unplug:" << problem;
        armNext();
        return;
    }
    if (m_journal)
        m_journal->note("unplug");
    disconnect(&m_timer, nullptr, this, nullptr);
    connect(&m_timer, &QTimer::timeout, this, &DeviceOutages::replug);
    m_timer.start(std::uniform_int_distribution(kMinAwayMs, kMaxAwayMs)(m_random));
}

void DeviceOutages::replug() {
    if (const QString problem = m_plug(true); !problem.isEmpty()) {
        // Tried again shortly: a meter that never comes back would end the run as a hang.
        qWarning().noquote() << "kz9-emulator: replug:" << problem;
        m_timer.start(kMinAwayMs);
        return;
    }
    if (m_journal)
        m_journal->note("replug");
    armNext();
}
