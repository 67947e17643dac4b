#pragma once

#include "FormBuilder.h"
#include "core/dictionary/CurveIndexes.h"

#include <QList>
#include <QRect>

// What a curve window does when its curve has no reference temperature.
enum class MissingTemperature {
    HideBox,     // the box shows "----" and is hidden with its caption
    TellFirmware // the box shows "-----" and a message says the firmware lacks the curves
};

// One of the three calibration curve windows: its design and the meter indexes of its curve. The
// windows differ only in what this table holds.
struct CurveWindowDesign {
    int curve;        // 1, 2 or 3
    const char* name; // the window's design name
    const char* title;
    int widthTwips, heightTwips;
    QRect grid;           // twips
    QRect temperatureBox; // twips
    const char* temperatureBoxName;
    const char* temperatureText; // the box's text at design
    const char* caption;         // the caption over the box
    QRect print, exit, plot;     // twips
    int firstVoltIndex;          // the voltage of point 1; its flow follows, then point 2 ...
    int cellIndexOffset;         // a clicked cell (line L, column C) edits index 2L + C + offset
    int temperatureIndex;
    bool holdsLinkWhileOpen; // from the load to Exit, rather than around its own exchanges
    MissingTemperature missingTemperature;
};

namespace CurveDesign {
inline constexpr int kPoints = CurveIndexes::kPoints;
inline constexpr int kColumnWidthTwips = 2500;

// The window of curve 1, 2 or 3.
const CurveWindowDesign& Window(int curve);
// Its controls, each with its design name; the grid is MSFlexGrid1.
QList<ControlDesign> Controls(const CurveWindowDesign& design);
} // namespace CurveDesign
