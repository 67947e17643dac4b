/*
 * Gives a series its own colour, or else the eight-colour palette's entry for its index, repeating
 * every eight.
 */
#include "PlotData.h"

QColor PlotData::colour(int index) const {
    static const QList<QColor> kPalette{{32, 159, 223}, {153, 202, 83}, {246, 166, 37}, {109, 95, 213},
                                        {191, 89, 62},  {0, 128, 128},  {200, 60, 160}, {110, 110, 110}};
    const QColor& own = series.at(index).colour;
    return own.isValid() ? own : kPalette.at(index % kPalette.size());
}
