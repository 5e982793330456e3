// The colour dialog: the colours of each window kind, edited on a working
// copy of the layouts and applied to every window on OK.
#pragma once
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <cstdint>

#include "base/windowkind.h"
#include "qtbase/dialogbase.h"
#include "uilogic/windowlayout.h"

// A colour scroll bar's value after a scroll code, kept within 0..255.
enum ColourScrollCode { ScrollLineUp, ScrollLineDown, ScrollPageUp, ScrollPageDown, ScrollThumb, ScrollTop, ScrollBottom, ScrollOther };
int ColourScrollValue(int value, ColourScrollCode code, int thumb);


// 106 "色設定": a working copy of the layouts' colours.
class SetupColorDialog : public ShellDialog {
public:
    explicit SetupColorDialog(QWidget* parent);
    WinLayoutRec WorkLayouts[15];
    uint16_t ColourValue[3];
    uint16_t EditColour = 0;
    uint16_t EditKind = KindCode;   // the constructor starts it at the active window
    QListWidget* List;
    // Per colour channel (red, green, blue): a slider and the value, 0..255.
    QSlider* Bars[3];
    QSpinBox* Values[3];
    QWidget* Sample;
    void SelectEntry(int entry);
    void Scroll(int bar, ColourScrollCode code, int thumb = 0);
    // A channel of the edited colour takes a value (kept within 0..255).
    void SetColourChannel(int bar, int value);
    void CmOk() override;

private:
    void ShowBars();
};
