#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr double kTwipsPerPixelAt96 = 15.0;
constexpr double kReferenceDpi = 96.0;

double LogicalDpi() {
    // Without a GUI application (or before the first screen) the designs are laid out at 96 dpi.
    if (qGuiApp)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->logicalDotsPerInch();
    return kReferenceDpi;
}
} // namespace

int Twips(int twips) {
    return qRound(twips / kTwipsPerPixelAt96 * LogicalDpi() / kReferenceDpi);
}

QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
