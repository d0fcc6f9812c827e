// The title block (main inscription) of a generated sheet: a drawn sheet frame
// with its cell layout, the furniture title-block fragment "MebStamp.frw", or
// a user fragment whose texts carry field codes; and the free drawing area
// inside the frame.
#pragma once

#include "drawings/DrawingsDrawers.h"

#include <QString>

namespace FurnEnums {
enum TFurnTextureOrientation : int;
}
class TFurnArticle;
class TOblOkn;

namespace drawings {

class TDrawingObj;

class TShtampDrawer : public TCustomItemDrawer
{
public:
    TShtampDrawer();
    ~TShtampDrawer() override;

    int ListIndex = 1;
    int ListCount = 1;
    TDrawingObj *DrawingObj = nullptr;   // not owned
    TFurnArticle *FurnInfo = nullptr;    // not owned
    QString ShtampFile;
    int CountInZakaz = 1;
    TBoundRect2P ObjGabs;
    FurnEnums::TFurnTextureOrientation TextureOrient{};
    bool WriteToGabarits = false;
    bool IsAssembly = false;

    // The drawn frame and title block of the settings' format in view 0 of
    // AOblOkn; always true.
    bool DrawShtampA4(TOblOkn &AOblOkn);
    // The fragment ShtampFile filled into the drawer's layer; false when the
    // file is missing or unusable, so the caller falls back.
    bool DrawShtampMebel();
    bool DrawShtampMebelAssembly();
    bool DrawShtampUser();
    // The free drawing area of the sheet in drawing units.
    TBoundRect2P GetGabarits() const;
};

} // namespace drawings
