// Stand-ins until the default command, the snap raster with the cursor
// placement and the selection window come (they replace this unit).
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"

#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/DynParameters.h"

#include <cmath>

namespace {

class TcmDefaultStandIn : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void GetPrompt(QString &Text) override
    {
        // The base call goes first so that the cursor number and text set below replace whatever
        // it chose. The text is empty unless the shape list holds points.
        TcmCommand::GetPrompt(Text);
        SetCurN(1);
        Text = ShapeList().Count() > 0 ? TranslateText("Укажите точку элемента для редактирования") : QString();
    }
};

} // namespace

std::unique_ptr<TcmCommand> MakeDefaultCommand(IDynParameters *Params)
{
    return std::make_unique<TcmDefaultStandIn>(Params);
}

void ShowElementGrips() {}
void EditElementUnderCursor() {}

TMaspntRastr *CurrentSnapRaster()
{
    return nullptr;
}
bool BeginCurrentSnapRaster()
{
    return false;
}
void AddCurrentSnapPoint(int, const Pnt &) {}

void TChild2D::CreateSnapRaster() {}
void TChild2D::FreeSnapRaster() {}
void TChild2D::RebuildSnapRaster() {}
void TChild2D::SnapFind(Pnt &) {}
void TChild2D::SnapRasterReset() {}
void TChild2D::SelectDrag(bool, TSelectType Type)
{
    EditorState().SelectType = Type;
}
void TChild2D::SelectDragEnd(TSelectType) {}

Pnt TChild2D::GridSnap(const Pnt &P) const
{
    return P;
}

// Places the cursor at sheet point P and brings the stored positions and the coordinate fields
// into line with it. The system pointer is warped only when MoveMouse is set; the other steps run
// either way.
void TChild2D::gdwmrk(Pnt P, bool MoveMouse)
{
    TEditorState &st = EditorState();
    const QPoint px = WorldToScreen(P);
    // The exact point is kept rather than one worked back from px, since a QPoint holds whole
    // pixels and would lose the fraction.
    st.CursorPoint = P;
    const QPoint global = MoveCursorTo(px.x(), px.y(), false);
    if (MoveMouse)
        WarpPointer(global);
    FMouseMoveCoord = px;
    if (FParams)
        if (IDynPos *pos = FParams->Pos()) {
            // The fields show coordinates relative to the Xlsk, Ylsk origin: P.xp of 120 with Xlsk
            // at 100 shows as 20. Both the panel and its position object may be absent.
            pos->SetX(P.xp - DraftState().Xlsk);
            pos->SetY(P.yp - DraftState().Ylsk);
        }
}

bool TChild2D::KeepVisible(const Pnt &)
{
    return false;
}
void TChild2D::ShowGrid(bool) {}
void TChild2D::AutoBinding(bool) {}
void TChild2D::ChangeLSKPosition() {}
void TChild2D::KewDownBind(int) {}
void TChild2D::PositionChanged() {}
void TChild2D::BindAtCursor()
{
    KewDownBind(5);
}
