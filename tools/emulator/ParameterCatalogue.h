#pragma once

#include <QList>
#include <QString>

#include <optional>

// The meter variants the emulator can play; each has its own firmware text and extra indexes.
enum class MeterVariant { Base, Vr, G, S, Vs };

// How the firmware prints and parses an index: "%f" numbers with six decimals, numbers with one
// decimal (the alarm limits, kept as the display shows them), whole numbers for the integer codes,
// texts unchanged.
enum class ValueKind { Real, Tenths, Whole, Text };

struct ParameterDefault {
    int index;
    ValueKind kind;
    QString value;
};

// The factory contents of a meter: every index the service tool reads or writes, with a value of
// its kind. Later entries override earlier ones (the variant rows reuse some base indexes).
QList<ParameterDefault> FactoryParameters(MeterVariant variant);

std::optional<MeterVariant> VariantFromName(const QString& name); // "base", "Vr", "G", "S", "Vs"
QString FirmwareText(MeterVariant variant);                       // the reply value of index 23
int CrcIndex(MeterVariant variant);                               // where "S 57 159" stores the CRC

// The meter's text of a value of the given kind, as a set request stores it.
QString NormalisedValue(ValueKind kind, const QString& text);

// The sensor voltage of the factory sensor at a flow velocity in m/hr (King's law); the factory
// calibration curves are sampled from it, and the emulated sensor follows it.
constexpr double kFactoryCurveGain = 1.0955;
double FactorySensorVolts(double metresPerHour, double gain = kFactoryCurveGain);

// Indexes with a fixed meaning across variants.
namespace Idx {
constexpr int AccessLevel = 17;
constexpr int FlowUnit = 22;
constexpr int Firmware = 23;
constexpr int AccessPassword = 24;
constexpr int FlowAt20mA = 25;
constexpr int FlowAt4mA = 26;
constexpr int TempAt20mA = 27;
constexpr int TempAt4mA = 28;
constexpr int Cutoff = 29;
constexpr int MaxFrequency = 30;
constexpr int PipeArea = 32;
constexpr int TempUnit = 38;
constexpr int Filter = 40;
constexpr int GasMaxTempK = 41;
constexpr int UserPassword = 42;
constexpr int GasDensity = 43;
constexpr int MaxFlow = 44;
constexpr int FlowSim = 45;
constexpr int TempSim = 46;
constexpr int FlowCount4mA = 48;
constexpr int FlowCount20mA = 49;
constexpr int TempCount4mA = 50;
constexpr int TempCount20mA = 51;
constexpr int Control = 57;
constexpr int CsvSim = 58;
constexpr int Curve1First = 60; // volt 1; flow 1 is 61, ... flow 20 is 99
constexpr int SimMask = 100;
constexpr int HiFlowLimit = 102;
constexpr int LoFlowLimit = 103;
constexpr int HiTempLimit = 104;
constexpr int LoTempLimit = 105;
constexpr int Curve2First = 128; // three-curve meters
constexpr int Curve3First = 168;
constexpr int Curve1Temperature = 208; // the reference temperatures of the three curves
constexpr int Curve3Temperature = 210;
constexpr int ActiveGasCurve = 211; // two-curve meters
constexpr int Total2 = 214;
constexpr int Curve2FlowAt20mA = 228;
constexpr int Curve2FlowAt4mA = 229;
} // namespace Idx
