#include "ComPortMap.h"

#include "ComNames.h"
#include "SerialDevices.h"
#include "SettingsStore.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace {
const QString kSection = QStringLiteral("Comm Setting");

// Family rank and number of a serial device name; rank -1 for names that never get a port number
// (pseudo-terminals, consoles, anything else).
struct DeviceKey {
    int rank = -1;
    qulonglong number = 0;
};

DeviceKey KeyOf(const QString& location) {
    static const QRegularExpression pattern(QStringLiteral("^tty(S|USB|ACM)(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(location.section(QLatin1Char('/'), -1));
    if (!match.hasMatch())
        return {};
    static const QStringList families{QStringLiteral("S"), QStringLiteral("USB"), QStringLiteral("ACM")};
    return {int(families.indexOf(match.captured(1))), match.captured(2).toULongLong()};
}

#ifndef Q_OS_WIN
// Two names of one device (a by-id link and its tty) count as the same device.
QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}
#endif
} // namespace

ComPortMap::ComPortMap(const SettingsStore* settings) : m_settings(settings) {
    refresh();
}

void ComPortMap::refresh() {
    setDevices(ListSerialDevices());
}

void ComPortMap::setDevices(const QStringList& systemLocations) {
#ifdef Q_OS_WIN
    m_present = ComNames::Ordered(systemLocations);
#else
    m_present = OrderDevices(systemLocations);
#endif
}

bool ComPortMap::addOverride(const QString& option) {
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9]|1[0-5])=(.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(option);
    if (!match.hasMatch())
        return false;
    setOverride(match.captured(1).toInt(), match.captured(2));
    return true;
}

void ComPortMap::setOverride(int number, const QString& path) {
    if (number < 1 || number > kLastPort)
        return;
    if (path.isEmpty())
        m_overrides.remove(number);
    else
        m_overrides.insert(number, path);
}

QString ComPortMap::devicePath(int number) const {
    return assignments().value(number);
}

QString ComPortMap::describe(int number) const {
    if (number <= 0)
        return QStringLiteral("No port: the tool runs without a meter.");
    const QString path = devicePath(number);
    if (path.isEmpty())
        return QStringLiteral("COM%1 stands for no device on this computer.").arg(number);
#ifndef Q_OS_WIN
    // A pinned or overridden path may name a device that is unplugged just now.
    if (!QFileInfo::exists(path))
        return QStringLiteral("COM%1 is %2 (not present)").arg(number).arg(path);
#endif
    return QStringLiteral("COM%1 is %2").arg(number).arg(path);
}

QMap<int, QString> ComPortMap::assignments() const {
    QMap<int, QString> ports;
#ifdef Q_OS_WIN
    // Each COM port present is itself.
    for (const QString& name : m_present)
        if (const int n = ComNames::Number(name); n <= kLastPort)
            ports.insert(n, ComNames::DevicePath(n));
#else
    if (m_settings) {
        for (int n = 1; n <= kLastPort; ++n) {
            const QString pinned = m_settings->GetSetting(kSection, QStringLiteral("COM%1").arg(n));
            if (!pinned.isEmpty())
                ports.insert(n, pinned);
        }
    }
#endif
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        ports.insert(it.key(), it.value());
#ifndef Q_OS_WIN
    // The devices present fill the numbers left free, in order; a device already given a number by
    // a pin or an override does not take a second one.
    QSet<QString> claimed;
    for (const QString& path : std::as_const(ports))
        claimed.insert(Canonical(path));
    int number = 1;
    for (const QString& device : m_present) {
        if (claimed.contains(Canonical(device)))
            continue;
        while (number <= kLastPort && ports.contains(number))
            ++number;
        if (number > kLastPort)
            break;
        ports.insert(number++, device);
    }
#endif
    return ports;
}

QStringList ComPortMap::OrderDevices(const QStringList& systemLocations) {
    QStringList devices;
    for (const QString& location : systemLocations)
        if (KeyOf(location).rank >= 0)
            devices << location;
    std::stable_sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        const DeviceKey ka = KeyOf(a);
        const DeviceKey kb = KeyOf(b);
        return std::tie(ka.rank, ka.number) < std::tie(kb.rank, kb.number);
    });
    return devices;
}
