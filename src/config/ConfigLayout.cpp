/*
 * Holds the design of the configuration screen as data and fills its selection lists. Each region
 * function returns the ControlDesign entries of one part of the window. Most of them stack boxes
 * with Column, which spaces the tops evenly between a first and a last top and shrinks the height
 * to the step. Controls joins the regions in a fixed order and puts the wait message last.
 * FillSelectionLists works on a window already built from those designs: it finds each list by
 * name and loads its entries.
 */
#include "ConfigLayout.h"

#include "ListEntries.h"

#include <QComboBox>

// Every left edge and top is the design's. Widened where a value with its unit does not fit the
// design's width at the default font, each staying clear of its neighbours:
// - left settings column: 2175 -> 2340 (areas with ten decimals and their unit);
// - middle settings column: 2295 -> 2460 (alarm limits and the reference pressure with their unit);
// - frame "Display": 2055 -> 2220 (the longest display line entries);
// - frame "4-20 ma": 4215 -> 4560, so that each half is 2160 wide (spans with the flow unit).
namespace {
using K = ControlKind;

// Default height of a text box row; Column lowers it when the rows are closer than this.
constexpr int kBoxHeight = 285;
// Default height of a selection list, also used for the taller text boxes inside frames.
constexpr int kListHeight = 315;
// The procedure buttons beside a box have one line of the box's height for their caption.
constexpr int kSmallPointSize = 7;

// One control for Column: name, kind, initial text and starting visibility, which is true unless
// given.
struct Item {
    const char* name;
    ControlKind kind;
    QString text;
    bool visible = true;
};

// Controls of one width stacked from firstTop to lastTop at even steps; no taller than the step, so
// that neighbours never overlap.
QList<ControlDesign> Column(const QList<Item>& items, int left, int firstTop, int lastTop, int width,
                            int height, const QString& parent = {}) {
    QList<ControlDesign> designs;
    const int count = int(items.size());
    // Example: the ten left-column boxes run from 1560 to 3840, so the step is 2280 / 9 ≈ 253.3. A
    // single item has step 0 and sits at firstTop.
    const double step = count > 1 ? double(lastTop - firstTop) / (count - 1) : 0.0;
    // With that step of 253.3 the height 285 drops to 253, so a box ends before the next one
    // starts.
    if (count > 1)
        height = qMin(height, int(step));
    for (int i = 0; i < count; ++i) {
        const Item& item = items.at(i);
        // Rounding each top from the exact step keeps the last top on lastTop. Left-column tops
        // are 1560, 1813, 2067, and so on up to 3840.
        designs.append(ControlDesign(item.name, item.kind, item.text, left, firstTop + qRound(i * step),
                                     width, height, item.visible, 0, parent));
    }
    return designs;
}

QString ListText(const char* name) {
    // A list's initial text comes from the same SelectionList entry that FillSelectionLists reads
    // its entries from.
    return SelectionList(QLatin1String(name)).initialText;
}

QList<ControlDesign> UnitLists() {
    // The frame is only 255 high: the lists under it are not its children but window controls
    // placed below it.
    QList<ControlDesign> designs{{"Frame_unit_select", K::Frame, "Unit Select", 120, 120, 2175, 255}};
    // The lists start at 480 and step 360 apart, 45 more than their 315 height.
    int top = 480;
    for (const char* name : {"Combo_flo_unit", "Combo_temp_unit", "Combo_press_unit"}) {
        designs.append(ControlDesign(name, K::ComboList, ListText(name), 120, top, 2175, kListHeight));
        top += 360;
    }
    return designs;
}

QList<ControlDesign> LeftColumn() {
    QList<ControlDesign> designs = Column({{"Text_pipe_id", K::TextBox, "Pipe Id="},
                                           {"Text_cutoff", K::TextBox, "Cuttoff="},
                                           {"Text_filter", K::TextBox, "Filter="},
                                           {"Text_area", K::TextBox, "Pipe area="},
                                           {"Text_density", K::TextBox, "gas density="},
                                           {"Text_serial_nb", K::TextBox, "Serial nb="},
                                           {"Text_adc_factor", K::TextBox, "AdcF="},
                                           {"Text_tsi_ratio", K::TextBox, "TsiRatio="},
                                           {"Text_R20", K::TextBox, "R20="},
                                           {"Text_Rx", K::TextBox, "Rx="}},
                                          120, 1560, 3840, 2340, kBoxHeight);
    // The auto-calibration buttons sit beside AdcF and TsiRatio.
    for (const ControlDesign& box : std::as_const(designs)) {
        // Each button copies the top and height of its box, whatever Column gave them, so it lines
        // up with that box. It starts hidden and uses the small caption font.
        if (box.name == QLatin1String("Text_adc_factor"))
            designs.append(ControlDesign("Command_adcf_calc", K::Button, "<   Auto Calibration", 2520,
                                         box.top, 1500, box.height, false, kSmallPointSize));
        else if (box.name == QLatin1String("Text_tsi_ratio"))
            designs.append(ControlDesign("Command_tsicalc", K::Button, "<  Auto Calibration", 2520, box.top,
                                         1500, box.height, false, kSmallPointSize));
    }
    return designs;
}

QList<ControlDesign> MiddleColumn() {
    // Seven boxes from 240 to 2040 give a step of 300, so the 285 height stays.
    return Column({{"Text_pswd", K::TextBox, "Password="},
                   {"Text_ref_temp", K::TextBox, "Ref temp="},
                   {"Text_pressure", K::TextBox, "Ref pressure="},
                   {"Text_hiflolmt", K::TextBox, "Hiflolmt="},
                   {"Text_loflolmt", K::TextBox, "Loflolmt="},
                   {"Text_hitmplmt", K::TextBox, "Hitmplmt="},
                   {"Text_lotmplmt", K::TextBox, "Lotmplmt="}},
                  2640, 240, 2040, 2460, kBoxHeight);
}

QList<ControlDesign> TemperatureCalibration() {
    const QString frame = QStringLiteral("Frame_temp_cal");
    QList<ControlDesign> designs{{frame, K::Frame, "Temperature Calibration", 5160, 120, 3495, 1935}};
    // Frame coordinates: four boxes from 360 to 1440, 360 apart at full list height.
    designs += Column({{"Text_hitmp", K::TextBox, "Hi Temp="},
                       {"Text_hires", K::TextBox, "Hi res="},
                       {"Text_lotmp", K::TextBox, "Lo Temp="},
                       {"Text_lores", K::TextBox, "Lo res="}},
                      120, 360, 1440, 1950, kListHeight, frame);
    // The top 720 is that of the second box ("Hi res"), so this hidden button sits beside the high
    // resistance.
    designs.append(ControlDesign("Command_hiressmpl", K::Button, " <   Kz9 Sampled", 2100, 720, 1320,
                                 kListHeight, false, kSmallPointSize, frame));
    // The top 1440 is that of the fourth box ("Lo res").
    designs.append(ControlDesign("Command_loressmpl", K::Button, "<  KZ9 Sampled", 2100, 1440, 1320,
                                 kListHeight, false, kSmallPointSize, frame));
    return designs;
}

QList<ControlDesign> Simulation() {
    const QString frame = QStringLiteral("Frame_simulation");
    QList<ControlDesign> designs{{frame, K::Frame, "Simulation", 8880, 120, 2055, 1935}};
    // The check boxes carry no caption: the box beside each says what it simulates.
    designs += Column({{"Check_flo_sim", K::CheckBox, ""},
                       {"Check_csv_sim", K::CheckBox, ""},
                       {"Check_temp_sim", K::CheckBox, ""}},
                      90, 390, 1110, 240, 255, frame);
    // The boxes sit at 360, 720 and 1080 at height 315. The check boxes above are at 390, 750 and
    // 1110 at height 255, so each is centred beside its box: (315 - 255) / 2 = 30.
    designs += Column({{"Text_flosim", K::TextBox, "Flo="},
                       {"Text_csvsim", K::TextBox, "Csv="},
                       {"Text_temp_sim", K::TextBox, "Temp="}},
                      360, 360, 1080, 1605, kListHeight, frame);
    // The list sits below the three rows, inside the same frame.
    designs.append(ControlDesign("Combo_sim", K::ComboList, ListText("Combo_sim"), 120, 1440, 1815,
                                 kListHeight, true, 0, frame));
    return designs;
}

QList<ControlDesign> LiveReadings() {
    // Seven readings from 2520 to 3960 give a step of 240, so each row is 240 high rather than
    // 285.
    return Column({{"Text_csv", K::BorderlessTextBox, "Csv="},
                   {"Text_tsi", K::BorderlessTextBox, "Tsi="},
                   {"Text_res", K::BorderlessTextBox, "Res="},
                   {"Text_vel", K::BorderlessTextBox, "Vel="},
                   {"Text_flo_eng", K::BorderlessTextBox, "Flo="},
                   {"Text_temp", K::BorderlessTextBox, "Temp="},
                   {"Text_alarm", K::BorderlessTextBox, "Alarm="}},
                  4080, 2520, 3960, 2175, kBoxHeight);
}

QList<ControlDesign> RightOfPanel() {
    // Four rows from 2280 to 3450 give a step of 390; the second total starts hidden.
    QList<ControlDesign> designs =
        Column({{"Combo_output_select", K::ComboList, ListText("Combo_output_select")},
                {"Combo_input_select", K::ComboList, ListText("Combo_input_select")},
                {"Text_total1", K::BorderlessTextBox, "Total="},
                {"Text_total2", K::BorderlessTextBox, "Total2=", false}},
               6360, 2280, 3450, 2400, kListHeight);
    // The button sits below the last row (3450 + 315) and is taller than the list rows.
    designs.append(ControlDesign("Command_reset_total", K::Button, "Reset Total", 6360, 3840, 2400, 375));
    return designs;
}

QList<ControlDesign> EeProm() {
    const QString frame = QStringLiteral("Frame_ee_prom");
    QList<ControlDesign> designs{{frame, K::Frame, "EE Prom", 8880, 2400, 2055, 2055}};
    // Three buttons from 360 to 1440 give a step of 540 at height 495. The first two start hidden;
    // recall is shown from the start.
    designs += Column({{"Command_ee_init", K::Button, "Initialize EE", false},
                       {"Command_sav_ee", K::Button, "Save EE to EE backup", false},
                       {"Command_recall_ee", K::Button, "Recall EE from EE backup"}},
                      120, 360, 1440, 1815, 495, frame);
    return designs;
}

QList<ControlDesign> Display() {
    const QString frame = QStringLiteral("Frame_display");
    QList<ControlDesign> designs{{frame, K::Frame, "Display", 240, 4440, 2220, 2175}};
    QList<Item> lists;
    for (const char* name : {"Combo_dsp1l1", "Combo_dsp1l2", "Combo_dsp2l1", "Combo_dsp2l2", "Combo_dsp_alt"})
        lists.append({name, K::ComboList, ListText(name)});
    // Five lists from 330 to 1770, 360 apart at height 315, inside the frame.
    return designs + Column(lists, 90, 330, 1770, 2040, kListHeight, frame);
}

QList<ControlDesign> FourToTwenty() {
    const QString frame = QStringLiteral("Frame_420");
    QList<ControlDesign> designs{{frame, K::Frame, "4-20 ma", 2760, 4320, 4560, 2295},
                                 {"Frame6", K::Frame, "Flow", 120, 270, 2160, 255, true, 0, frame},
                                 {"Frame10", K::Frame, "Temperature", 2340, 270, 2160, 255, true, 0, frame}};
    // The flow half: four rows from 600 to 1590 give a step of 330, so the 285 height stays. The
    // left edge 120 and width 2160 match the "Flow" heading frame.
    designs += Column({{"Text_20maFlo", K::TextBox, "20 ma Flo="},
                       {"Text_4maFlo", K::TextBox, "4 ma Flo="},
                       {"Text_20maflocnt", K::TextBox, "20 ma cnt="},
                       {"Text_4maflocnt", K::TextBox, "4 ma Cnt="}},
                      120, 600, 1590, 2160, kBoxHeight, frame);
    // The temperature half uses the same first top and step, so its rows line up with the flow
    // rows. The fifth row, a hidden list, ends the column at 1920. Left 2340 matches the
    // "Temperature" heading.
    designs += Column({{"Text_20matmp", K::TextBox, "20 ma Tmp="},
                       {"Text_4matmp", K::TextBox, "4 ma Tmp="},
                       {"Text_20matmpcnt", K::TextBox, "20 ma Cnt="},
                       {"Text_4matmpcnt", K::TextBox, "4 ma Cnt="},
                       {"Combo_gas_curve_select", K::ComboList, ListText("Combo_gas_curve_select"), false}},
                      2340, 600, 1920, 2160, kBoxHeight, frame);
    // A window control, hidden, placed just below the frame's bottom (4320 + 2295 = 6615).
    designs.append(ControlDesign("Command_420cal", K::Button, "Calibrate", 2760, 6630, 1215, 195, false));
    return designs;
}

QList<ControlDesign> Frequency() {
    const QString frame = QStringLiteral("Frame_frequency");
    QList<ControlDesign> designs{{frame, K::Frame, "Frequency", 7440, 4560, 2415, 2175}};
    // Four boxes from 360 to 1440, 360 apart. Inside the frame at top 4560, a box top of 360 lies
    // at 4920 in the window, and half of 315 added gives the middle 5077.
    designs += Column({{"Text_maxfreq", K::TextBox, "Max Freq="},
                       {"Text_maxflo", K::TextBox, "Maxflo="},
                       {"Text_pu", K::TextBox, "P/u="},
                       {"Text_up", K::TextBox, "U/p="}},
                      120, 360, 1440, 2175, kListHeight, frame);
    // Beside the frame: which boxes make up each of the three ways to set the output. Box middles
    // in window twips: 5077, 5437, 5797, 6157.
    designs += {{"Label_methods", K::Label, "Set using 1 of 3 methods", 9960, 4560, 1845, 450},
                {"Line_method1a", K::Line, {}, 9855, 5077, 165, 0},
                {"Line_method1b", K::Line, {}, 9855, 5437, 165, 0},
                {"Line_method1", K::Line, {}, 10020, 5077, 0, 360},
                {"Label_method1", K::Label, "Method 1", 10140, 5137, 1200, 255},
                {"Line_method2", K::Line, {}, 9855, 5797, 285, 0},
                {"Label_method2", K::Label, "Method 2", 10140, 5677, 1200, 255},
                {"Line_method3", K::Line, {}, 9855, 6157, 285, 0},
                {"Label_method3", K::Label, "Method 3", 10140, 6037, 1200, 255},
                {"Label_pu", K::Label, "P/U = Pulse per unit", 9960, 6360, 1845, 255},
                {"Label_up", K::Label, "U/P = Unit per pulse", 9960, 6600, 1845, 255}};
    return designs;
}

QList<ControlDesign> Buttons() {
    // The zero-check frame and its two buttons start hidden; the buttons take frame coordinates.
    const QString zero = QStringLiteral("Frame_zero_check");
    QList<ControlDesign> designs{
        {zero, K::Frame, "Zero Check", 5880, 6720, 2415, 855, false},
        {"Command_zero_set", K::Button, "Set", 120, 300, 1020, 435, false, 0, zero},
        {"Command_zero_verify", K::Button, "Verify", 1260, 300, 1035, 435, false, 0, zero}};
    // The bottom row leaves room for the zero-check frame; "Exit" stands apart at the far right.
    int left = 120;
    // Six buttons 900 wide at steps of 960 have left edges 120 to 4920. The last ends at 5820, 60
    // short of the zero-check frame at 5880.
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Command_rs485", "RS485"},
             {"Command_save_cfg", "Save cfg to file"},
             {"Command_recall_cfg", "Recall Cfg from file"},
             {"Command_refresh", "Refresh screen"},
             {"Command_cal_table", "Calibration table"},
             {"Command_print", "Print Form"}}) {
        designs.append(ControlDesign(name, K::Button, text, left, 6840, 900, 735));
        left += 960;
    }
    // Progress_compare has the same place and size as Textfile, and both start hidden.
    designs += {{"Command_exit", K::Button, "Exit", 10440, 6840, 1215, 735},
                {"Command_Set_Database_CRC", K::Button, "Set Database CRC", 120, 7680, 1860, 375},
                {"Command_clear_maxtemp", K::Button, "Clear Max Temp", 2100, 7680, 1620, 375, false},
                {"Textfile", K::TextBox, "Text1", 3840, 7710, 4215, 315, false},
                // Compares a file with the meter; its progress shows where Textfile would.
                {"Command_compare_cfg", K::Button, "Compare cfg with file", 8160, 7680, 1860, 375},
                {"Progress_compare", K::ProgressBar, {}, 3840, 7710, 4215, 315, false}};
    return designs;
}
} // namespace

QList<ControlDesign> ConfigLayout::Controls() {
    QList<ControlDesign> designs;
    // Regions are appended in this order, so any control added later comes after one it overlaps.
    for (const auto& region : {UnitLists, LeftColumn, MiddleColumn, TemperatureCalibration, Simulation,
                               LiveReadings, RightOfPanel, EeProm, Display, FourToTwenty, Frequency, Buttons})
        designs += region();
    // Last, so that the message lies over the 4-20 ma frame it shares its place with.
    designs.append(ControlDesign("Text_wait_msg", K::TextBox, "PLEASE WAIT", 3720, 5040, 2055, 375, false));
    return designs;
}

void ConfigLayout::FillSelectionLists(QWidget* window) {
    for (const SelectionListEntries& list : AllSelectionLists()) {
        // A list named in the tables but absent from this window is skipped.
        auto* combo = window->findChild<QComboBox*>(list.name);
        if (!combo)
            continue;
        // Blocks the list's signals while it is cleared and refilled, so the change handlers do
        // not take these steps for a user's choice.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (int position = 0; position < list.entries.size(); ++position)
            combo->addItem(list.entries.at(position), position);
        // Index -1 leaves nothing chosen, so the first PositionList call by the meter's code
        // always counts as a move.
        combo->setCurrentIndex(-1);
    }
}
