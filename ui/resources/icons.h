#pragma once
// The program's own icons, drawn in code at 16 x 16 (and 32 x 32 for high-density screens),
// so that no picture file has to be shipped or loaded for the frame.

#include <QIcon>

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
};

QIcon MakeIcon(IconId id);

}  // namespace tessaly
