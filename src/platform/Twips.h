#pragma once

#include <QRect>

// Window designs are given in twips: 15 twips to a pixel at 96 dpi, scaled by the screen's logical dpi.
int Twips(int twips);
QRect TwipsRect(int left, int top, int width, int height);
