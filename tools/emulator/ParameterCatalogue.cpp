/*
 * Builds each variant's factory parameter table: the shared base rows, the firmware text and its
 * short form, curve 1, then the variant's own rows. Every value is normalised to its kind at the
 * end. Because the variant rows come last, a variant row overrides a base row with the same index
 * once the rows are loaded into a map in order. The file also maps variant names, firmware texts
 * and checksum indexes, and normalises values by kind.
 */
#include "ParameterCatalogue.h"

#include "NumberText.h"

#include <QHash>

#include <cmath>

namespace {

using enum ValueKind;

// Index, kind and factory value of the parameters every variant has. The live variables (flow,
// totals, temperatures, voltages) start here too and are rewritten by the measurement.
const QList<ParameterDefault>& BaseParameters() {
    static const QList<ParameterDefault> rows = {
        {0, Real, "42.5"},        {1, Real, "17850.3"},     {2, Real, "17848.9"},   {3, Real, "31207.6"},
        {4, Real, "0"},           {5, Real, "28311.2"},     {6, Whole, "0"},        {7, Real, "8917.3"},
        {8, Real, "8917.3"},      {9, Real, "8.53"},        {10, Real, "7.44"},     {11, Real, "283.3"},
        {12, Real, "21.5"},       {13, Text, "No Alarm"},   {14, Whole, "0"},       {15, Real, "1.6302"},
        {16, Text, "11/04/2024"}, {17, Whole, "0"},         {18, Real, "15234.5"},  {19, Whole, "0"},
        {20, Real, "15234.5"},    {21, Real, "1234.5"},     {22, Whole, "2"},       {24, Text, "?"},
        {25, Real, "150"},        {26, Real, "0"},          {27, Real, "100"},      {28, Real, "-20"},
        {29, Real, "0.5"},        {30, Real, "1000"},       {31, Real, "0"},        {32, Real, "0.004766"},
        {33, Text, "03/15/2026"}, {34, Text, "KZ9-004711"}, {35, Real, "1.01325"},  {36, Whole, "2"},
        {37, Real, "0"},          {38, Whole, "1"},         {39, Text, "1"},        {40, Real, "0.5"},
        {41, Real, "318.15"},     {42, Text, "1111"},       {43, Real, "1.293"},    {44, Real, "150"},
        {45, Real, "50"},         {46, Real, "25"},         {47, Real, "1.021348"}, {48, Whole, "700"},
        {49, Whole, "3900"},      {50, Whole, "713"},       {51, Whole, "3881"},    {52, Whole, "0"},
        {53, Whole, "1"},         {54, Whole, "3"},         {55, Whole, "2"},       {56, Whole, "0"},
        {57, Whole, "0"},         {58, Real, "1.5"},        {100, Whole, "0"},      {101, Real, "294.65"},
        {102, Tenths, "140"},     {103, Tenths, "1"},       {104, Tenths, "80"},    {105, Tenths, "-10"},
        {106, Whole, "0"},        {107, Whole, "0"},        {108, Whole, "0"},      {109, Real, "138.5055"},
        {110, Real, "100"},       {111, Real, "212"},       {112, Real, "32"},      {113, Real, "1000"},
        {114, Real, "1"},         {115, Real, "1"},         {116, Real, "1.25"},    {117, Real, "2.2003"},
        {118, Real, "0.0203"},    {119, Real, "1.8483"},    {120, Real, "108.39"},  {121, Whole, "1"},
        {122, Whole, "2"},        {123, Whole, "1"},        {124, Whole, "0"},      {125, Whole, "1"},
        {126, Real, "0.2"},       {127, Real, "107.79"},    {128, Whole, "0"},      {129, Whole, "0"},
        {130, Whole, "0"},        {131, Whole, "0"},        {132, Real, "0"},       {133, Whole, "0"},
        {134, Whole, "0"},        {135, Whole, "17"},       {136, Whole, "0"},
    };
    return rows;
}

// Twenty voltage/velocity points of a calibration curve, starting at index first.
QList<ParameterDefault> CurvePoints(int first, double gain) {
    QList<ParameterDefault> rows;
    for (int k = 0; k < 20; ++k) {
        // Velocity grows with the square of k and is rounded to tenths. For example, k=1 gives
        // 299.2, k=19 gives 108000.0, and k=0 gives 0.
        const double velocity = std::round(108000.0 * std::pow(k / 19.0, 2) * 10) / 10;
        rows.append({first + 2 * k, Real, QString::number(FactorySensorVolts(velocity, gain), 'f', 4)});
        rows.append({first + 2 * k + 1, Real, QString::number(velocity, 'f', 1)});
    }
    return rows;
}

// Vr, G and S repeat indexes that already exist, such as the checksum index, so their values
// replace the base ones.
QList<ParameterDefault> VariantParameters(MeterVariant variant) {
    switch (variant) {
    case MeterVariant::Base:
        return {};
    case MeterVariant::Vr:
        return {{128, Whole, "0"}, {129, Whole, "0"}, {134, Whole, "0"}};
    case MeterVariant::G:
        return {{211, Whole, "0"}, {214, Real, "812.25"}, {216, Whole, "0"},
                {217, Whole, "0"}, {228, Real, "120"},    {229, Real, "0"}};
    case MeterVariant::S: {
        // Curves 2 and 3 use gains slightly below and above the factory gain, so the three curves
        // differ.
        QList<ParameterDefault> rows = CurvePoints(Idx::Curve2First, 0.95 * kFactoryCurveGain);
        rows += CurvePoints(Idx::Curve3First, 1.07 * kFactoryCurveGain);
        rows += {{208, Real, "21.1"},
                 {209, Real, "20.4"},
                 {210, Real, "22"},
                 {215, Whole, "0"},
                 {216, Whole, "0"}};
        return rows;
    }
    case MeterVariant::Vs:
        return {{138, Real, "0"},          {139, Whole, "100"}, {140, Real, "0"},      {141, Whole, "10"},
                {142, Real, "0.005"},      {143, Real, "0.5"},  {144, Real, "0"},      {145, Real, "0"},
                {146, Whole, "10"},        {147, Whole, "0"},   {148, Real, "0.0004"}, {149, Real, "2"},
                {150, Text, "1.013 Bara"}, {151, Real, "21.5"}, {152, Real, "0"},      {153, Whole, "5"},
                {154, Real, "21.5"},       {155, Text, "NONE"}, {156, Whole, "0"}};
    }
    return {};
}

} // namespace

// Negative flow counts as zero, so the result is never below 0.5 V, which is its value at zero
// flow.
double FactorySensorVolts(double metresPerHour, double gain) {
    return std::sqrt(0.25 + gain * std::sqrt(std::max(0.0, metresPerHour) / 3600.0));
}

QList<ParameterDefault> FactoryParameters(MeterVariant variant) {
    QList<ParameterDefault> rows = BaseParameters();
    rows.append({Idx::Firmware, Text, FirmwareText(variant)});
    // For every variant except Base this is the firmware text's first two blank-separated words,
    // for example "KZ9 Vr".
    rows.append(
        {59, Text,
         variant == MeterVariant::Base ? QStringLiteral("KZ9") : FirmwareText(variant).section(u' ', 0, 1)});
    rows += CurvePoints(Idx::Curve1First, kFactoryCurveGain);
    rows += VariantParameters(variant);
    // Values end up exactly as a set request would store them, for example "140" as Tenths becomes
    // "140.0" and "42.5" as Real becomes "42.500000".
    for (ParameterDefault& row : rows)
        row.value = NormalisedValue(row.kind, row.value);
    return rows;
}

std::optional<MeterVariant> VariantFromName(const QString& name) {
    static const QHash<QString, MeterVariant> names = {{"base", MeterVariant::Base},
                                                       {"vr", MeterVariant::Vr},
                                                       {"g", MeterVariant::G},
                                                       {"s", MeterVariant::S},
                                                       {"vs", MeterVariant::Vs}};
    // Names match case-insensitively; an unknown name gives nothing.
    const auto it = names.constFind(name.toLower());
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

QString FirmwareText(MeterVariant variant) {
    // The tool drops the reply's last character before looking for the marker, so the revision
    // letter follows it.
    switch (variant) {
    case MeterVariant::Base:
        return QStringLiteral("KZ9 4.12 rev B");
    case MeterVariant::Vr:
        return QStringLiteral("KZ9 Vr 4.12 rev B");
    case MeterVariant::G:
        return QStringLiteral("KZ9 G 4.12 rev B");
    case MeterVariant::S:
        return QStringLiteral("KZ9 S 4.12 rev B");
    case MeterVariant::Vs:
        return QStringLiteral("KZ9 Vs 4.12 rev B");
    }
    // Reached only for a value outside the enum.
    return {};
}

int CrcIndex(MeterVariant variant) {
    switch (variant) {
    case MeterVariant::G:
        return 217;
    case MeterVariant::S:
        return 215;
    default:
        // Base, Vr and Vs share index 134.
        return 134;
    }
}

// Text is kept exactly; a number is formatted with 6 decimals, with 1, or as a whole number.
QString NormalisedValue(ValueKind kind, const QString& text) {
    switch (kind) {
    case Real:
        return QString::number(LeadingNumber(text), 'f', 6);
    case Tenths:
        return QString::number(LeadingNumber(text), 'f', 1);
    case Whole:
        return QString::number(WholeNumber(LeadingNumber(text)));
    case Text:
        return text;
    }
    return text;
}
