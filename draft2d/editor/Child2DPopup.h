// The drafting window's two panel buttons and the items of its panel's
// context menu, and which of them show for the current command and
// selection.
#pragma once

#include <vector>

class IDynButton;
class IDynSeparator;
class TChild2D;

struct TChild2DPopupItems
{
    IDynButton *ContextSelectAll = nullptr;
    IDynButton *ContextUnSelectAll = nullptr;
    IDynButton *ContextCopy = nullptr;
    IDynButton *ContextCut = nullptr;
    IDynButton *ContextPaste = nullptr;
    IDynButton *ContextShowHidden = nullptr;
    IDynButton *ContextSdvig = nullptr;
    IDynButton *ContextSymmetr = nullptr;
    IDynButton *ContextCopyT = nullptr;
    IDynButton *ContextCopyLine = nullptr;
    IDynButton *ContextCopyOnCircle = nullptr;
    IDynButton *ContextCopyGrid = nullptr;
    IDynButton *ContextPovorot = nullptr;
    IDynButton *ContextChangeLineType = nullptr;
    IDynButton *ContextDeleteSelected = nullptr;
    IDynButton *ContextHideSelected = nullptr;
    IDynButton *ContextHideUnSelected = nullptr;
    IDynButton *ContextOrto = nullptr;
    IDynButton *ContextLSK = nullptr;
    IDynButton *ContextGrid = nullptr;
    IDynButton *ContextProperty = nullptr;

    // Every item above, in menu order.
    std::vector<IDynButton *> All() const
    {
        return {ContextSelectAll, ContextUnSelectAll, ContextCopy, ContextCut, ContextPaste, ContextShowHidden,
                ContextSdvig, ContextSymmetr, ContextCopyT, ContextCopyLine, ContextCopyOnCircle, ContextCopyGrid,
                ContextPovorot, ContextChangeLineType, ContextDeleteSelected, ContextHideSelected,
                ContextHideUnSelected, ContextOrto, ContextLSK, ContextGrid, ContextProperty};
    }
};

// Builds the buttons (into the window's BtnSelectAll, BtnUnSelectAll and
// separators) and the items; run once by the window's MakePopupItems.
void MakeChild2DPopupItems(TChild2D &Window, TChild2DPopupItems &Items);
// Visibility, enabled state and check marks.
void UpdateChild2DPopupItems(TChild2D &Window, TChild2DPopupItems &Items);
