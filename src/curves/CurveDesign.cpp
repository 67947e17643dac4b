/*
 * Holds the fixed twip layouts of three calibration curve windows and turns one of them into a
 * list of controls. Window picks a layout by curve number, clamped to 1 to 3. Controls places the
 * grid, the temperature box with its caption frame and the print, exit and plot buttons from that
 * layout. The first curve's window also gets buttons for curves 2 and 3 and a text box.
 */
#include "CurveDesign.h"

#include <array>

namespace {
using K = ControlKind;

// Height of the caption frame in twips.
constexpr int kCaptionHeight = 300;

// clang-format off
const std::array<CurveWindowDesign, 3> kWindows{{
    {.curve = 1, .name = "Form_cal", .title = "Calibration Data Curve #1", .widthTwips = 6975, .heightTwips = 7275,
     .grid = {720, 480, 5175, 5175}, .temperatureBox = {840, 6480, 1095, 375}, .temperatureBoxName = "Text_temp1_C",
     .temperatureText = "0", .caption = "Ref1 Temp C ", .print = {3600, 6480, 975, 615},
     .exit = {5160, 6480, 1095, 615}, .plot = {6000, 3600, 855, 615}, .firstVoltIndex = CurveIndexes::Of(1).firstVoltIndex,
     .cellIndexOffset = 58, .temperatureIndex = CurveIndexes::Of(1).temperatureIndex, .holdsLinkWhileOpen = true, .missingTemperature = MissingTemperature::HideBox},
    {.curve = 2, .name = "Form_cal2", .title = "Calibration Data Curve #2", .widthTwips = 7590, .heightTwips = 8460,
     .grid = {840, 600, 4695, 5295}, .temperatureBox = {1080, 7320, 1335, 495}, .temperatureBoxName = "Text_temp2_C",
     .temperatureText = "0", .caption = "Ref2 Temp C", .print = {4560, 7320, 1095, 615},
     .exit = {6120, 7320, 1095, 615}, .plot = {6000, 1680, 855, 615}, .firstVoltIndex = CurveIndexes::Of(2).firstVoltIndex,
     .cellIndexOffset = 126, .temperatureIndex = CurveIndexes::Of(2).temperatureIndex, .holdsLinkWhileOpen = false,
     .missingTemperature = MissingTemperature::TellFirmware},
    {.curve = 3, .name = "Form_cal3", .title = "Calibration Data Curve #3", .widthTwips = 6585, .heightTwips = 8070,
     .grid = {840, 1080, 4695, 5295}, .temperatureBox = {1080, 7080, 1215, 495}, .temperatureBoxName = "Text_temp3_C",
     .temperatureText = "", .caption = "Ref3_Temp C", .print = {3720, 7080, 1095, 615},
     .exit = {5160, 7080, 1215, 615}, .plot = {5640, 1680, 735, 615}, .firstVoltIndex = CurveIndexes::Of(3).firstVoltIndex,
     .cellIndexOffset = 166, .temperatureIndex = CurveIndexes::Of(3).temperatureIndex, .holdsLinkWhileOpen = false,
     .missingTemperature = MissingTemperature::TellFirmware},
}};
// clang-format on

ControlDesign At(const char* name, ControlKind kind, const QString& text, const QRect& r) {
    // Unpacks the rectangle into the x, y, width and height that ControlDesign takes.
    return ControlDesign(name, kind, text, r.x(), r.y(), r.width(), r.height());
}
} // namespace

const CurveWindowDesign& CurveDesign::Window(int curve) {
    // Out-of-range numbers clamp: curve 0 gets window 1 and curve 7 gets window 3; the array index
    // is curve minus one.
    return kWindows.at(std::clamp(curve, 1, 3) - 1);
}

QList<ControlDesign> CurveDesign::Controls(const CurveWindowDesign& d) {
    const QRect box = d.temperatureBox;
    // The caption stands over the box it names.
    const QRect caption(box.x(), box.y() - kCaptionHeight - 60, box.width() + 360, kCaptionHeight);
    QList<ControlDesign> controls{
        At("MSFlexGrid1", K::Grid, {}, d.grid),
        At("Frame1", K::Frame, QLatin1String(d.caption), caption),
        At(d.temperatureBoxName, K::TextBox, QLatin1String(d.temperatureText), box),
        At("Command_print", K::Button, "Print Form", d.print),
        At("Command_exit", K::Button, "Exit", d.exit),
        At("Command_plot", K::Button, "Plot", d.plot),
    };
    // Only curve 1 carries these extra controls, and their places are fixed here rather than in
    // the window layout.
    if (d.curve == 1) {
        controls +=
            {At("Command_cal2", K::Button, "Curve #2", {6000, 1680, 855, 615}),
             At("Command_cal3", K::Button, "Curve #3", {6000, 2640, 855, 615}),
             At("Text_info", K::BorderlessMultiLineTextBox, "Velocity in m/hr\r\n", {3600, 5880, 1575, 375})};
    }
    return controls;
}
