#pragma once
// The program's own icons, drawn in code at 16 x 16 (and 32 x 32 for high-density screens),
// so that no picture file has to be shipped or loaded for the frame.

#include <QIcon>
#include <QPixmap>

namespace tessaly {

enum class IconId {
    Copy,
    Paste,
    PresetLoad,
    PresetSave,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignTop,
    AlignBottom,
    Undo,
    CanvasCommand,  // the first tool bar's canvas button
    UpdateToModule,
    OneToOne,
    About,
    DisplayOverview,
    CanvasToolA,  // the second tool bar's two canvas buttons
    CanvasToolB,
    ModuleStatus,  // the status bar's icon pane
    Program,       // the window icon
    // The tool palette's objects and the display selector's connection-down mark.
    PaletteFirstSetLabel,   // icon resource 134
    PaletteSecondSetLabel,  // 135
    PaletteDigitalClock,    // 1017
    PaletteAnalogClock,     // 1018
    PaletteSimpleObject,    // 167
    PaletteTemperature,     // 1019
    ConnectionDown,         // 213
};

QIcon MakeIcon(IconId id);
// The icon drawn at `size` × `size` pixels.
QPixmap IconPixmap(IconId id, int size);
// The icon of an icon resource number of the palette's slots and the selector (134, 135, 167,
// 213, 1017, 1018, 1019); the program's icon for any other.
IconId IconOfResource(int resource);

}  // namespace tessaly
