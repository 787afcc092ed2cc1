/*
 * Supplies two edit colours and three fonts, each font built anew per call with a fixed pixel size
 * and a list of families that Qt tries in order.
 */
#pragma once

#include <QColor>
#include <QFont>

// The fonts and colours of the old form, with the closest families a Linux
// desktop has.

inline const QColor kYellow(0xFF, 0xFF, 0x00);
inline const QColor kAqua(0x00, 0xFF, 0xFF);

inline QFont SystemFont(bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // A size in pixels does not follow the screen's DPI, which suits controls placed at fixed
    // pixel coordinates.
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

inline QFont LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    return font;
}

inline QFont CreditFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif")});
    font.setPixelSize(12);
    return font;
}
