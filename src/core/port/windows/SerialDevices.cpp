/*
 * Lists COM port names from two sources joined in this order: the drivers' entries in the
 * registry's serial device map, and the COM names up to ComNames::kLastNumber that QueryDosDeviceW
 * resolves. A port found by both sources appears twice.
 */
#include "SerialDevices.h"

#include "ComNames.h"

#include <windows.h>

#include <vector>

namespace {
// The names the serial drivers registered (USB adapters included).
QStringList FromDeviceMap() {
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = DWORD(std::size(valueName));
        wchar_t data[64] = {};
        // One wchar_t is held back, so the zero-filled buffer always ends in a terminator even
        // when the stored text fills it.
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // Values too long for the buffers, or of another type, are passed over and the loop moves
        // on.
        if (status == ERROR_SUCCESS && type == REG_SZ)
            names << QString::fromWCharArray(data);
    }
    RegCloseKey(key);
    return names;
}

// Names defined for the session, which also covers ports that no driver wrote into the device map.
QStringList FromDosDevices() {
    QStringList names;
    std::vector<wchar_t> target(1024);
    for (int number = 1; number <= ComNames::kLastNumber; ++number) {
        const std::wstring name = L"COM" + std::to_wstring(number);
        if (QueryDosDeviceW(name.c_str(), target.data(), DWORD(target.size())) != 0)
            names << QString::fromStdWString(name);
    }
    return names;
}
} // namespace

QStringList ListSerialDevices() {
    return FromDeviceMap() + FromDosDevices();
}
