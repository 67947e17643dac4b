#include "UnitTables.h"

#include "Module1.h"
#include "NumberText.h"

#include <array>
#include <vector>

namespace {

struct LabelSource {
    QStringList UnitState::*table;
    QString UnitState::*label;
};

struct UnitCodeRead {
    const char* request;
    int UnitState::*code;
    std::vector<LabelSource> labels;
    bool stopOnFailure; // no reply here: the reads after it are skipped
};

const std::array<UnitCodeRead, 3>& UnitCodeReads() {
    static const std::array<UnitCodeRead, 3> reads{{
        {"R 022\r",
         &UnitState::FlowUnitCode,
         {{&UnitState::FlowUnitNames, &UnitState::FlowUnitLabel},
          {&UnitState::TotalUnitNames, &UnitState::TotalUnitLabel},
          {&UnitState::VelocityUnitNames, &UnitState::VelocityUnitLabel},
          {&UnitState::AreaUnitNames, &UnitState::AreaUnitLabel}},
         true},
        {"R 038\r",
         &UnitState::TempUnitCode,
         {{&UnitState::TempUnitNames, &UnitState::TempUnitLabel}},
         false},
        {"R 036\r",
         &UnitState::PressUnitCode,
         {{&UnitState::PressureUnitNames, &UnitState::PressureUnitLabel}},
         false},
    }};
    return reads;
}

// The code sits in columns 6 and 7: the meter echoes a two-digit index without a leading zero.
int CodeFromReply(const QString& reply) {
    const qint64 code = WholeNumber(LeadingNumber(reply.mid(5, 2)));
    return int(code); // two characters at most: always within range
}

} // namespace

void ReadUnitCodes(Module1& module) {
    module.WaitMs(100);
    UnitState& units = module.units;
    for (const UnitCodeRead& read : UnitCodeReads()) {
        QString reply;
        if (!module.Transact(QString::fromLatin1(read.request), reply)) {
            if (read.stopOnFailure)
                return;
            continue;
        }
        const int code = CodeFromReply(reply);
        units.*read.code = code;
        // A code outside its table is kept, but the labels it would choose stay as they were.
        for (const LabelSource& source : read.labels) {
            const QStringList& table = units.*source.table;
            if (code >= 0 && code < table.size())
                units.*source.label = table.at(code);
        }
    }
}
