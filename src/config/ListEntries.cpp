/*
 * A single table holds the twelve selection lists of the configuration screen, built on first use
 * and kept for the program's run; SelectionList finds one by its design name.
 */
#include "ListEntries.h"

#include <QtGlobal>

const QList<SelectionListEntries>& AllSelectionLists() {
    // The entries are the meter's own wording, inconsistent blanks and case included.
    static const QList<SelectionListEntries> lists = {
        {"Combo_flo_unit",
         22,
         "Flow unit select",
         {"SCFM", "SCFH", "NM3/H", "NM3/M", "KG/H", "KG/M", "KG/S", "LB/H", "LB/M", "LB/S", "NLPH", "NLPM",
          "SMPS", "NMPS", "SFPM", "MMSCFD", "LBS/D", "SLPM", "NLPS"}},
        {"Combo_temp_unit", 38, "Temp unit select", {"Deg F", "Deg C"}},
        {"Combo_press_unit", 36, "Press_unit_select", {"mmHG", "Psia", "Bara"}},
        {"Combo_dsp1l1",
         52,
         "dsp1l1=mflo",
         {"dsp1l1=mflo", "dsp1l1=Total", "dsp1l1=Elapsed time", "dsp1l1 =Temp", "dsp1l1=Alarm"}},
        {"Combo_dsp1l2",
         53,
         "dsp1l2=mflo",
         {"dsp1l2=mflo", "dsp1l2=total", "dsp1l2=elapsed time", "dsp1l2=temp", "dsp1l2=alarm"}},
        {"Combo_dsp2l1",
         54,
         "dsp2l1=mflo",
         {"dsp2l1=mflo", "dsp2l1=total", "dsp2l1=elps time", "dsp2l1=temp", "dsp2l1=alarm"}},
        {"Combo_dsp2l2",
         55,
         "dsp2l2=mflo",
         {"dsp2l2=mflo", "dsp2l2=total", "dsp2l2=elps time", "dsp2l2=temp", "dsp2l2=alarm"}},
        {"Combo_dsp_alt", 56, "Alt=", {"Alt dsp=Off", "Alt dsp=On"}},
        {"Combo_input_select",
         107,
         "CTC inp=Not used",
         {"CTC inp=Not used", "CTC inp =Reset Total", "CTC inp = Curve Switch"}},
        {"Combo_output_select",
         108,
         "CTC out=Not used",
         {"CTC out=Not used", "CTC out=HiFloAlm", "CTC out =LoFloAlm", "CTC out=HiTempAlm",
          "CTC out=LoTempAlm"}},
        {"Combo_gas_curve_select",
         211,
         "Gas Curve Selected",
         {"Gas Curve 1 Selected", "Gas Curve 2 Selected"}},
        {"Combo_sim", kSimulationMaskIndex, "Sim=Disabled", {"Sim=Disabled", "Sim=Enabled"}},
    };
    return lists;
}

// A plain search through the twelve entries; the first list whose name matches is returned.
const SelectionListEntries& SelectionList(const QString& name) {
    for (const SelectionListEntries& list : AllSelectionLists()) {
        if (list.name == name)
            return list;
    }
    // qFatal ends the program, so no value is ever returned for an unknown name.
    qFatal("SelectionList: no list \"%s\"", qPrintable(name));
}
