/*
 * Turns a viewport's fractional edges into window pixels, animates switching to and from the
 * maximized state, fits the camera to a set of objects and stores the viewport in a node. Pixel
 * sizes are worked out from the designer's current window size on each call, so nothing has to be
 * refreshed after a resize. The edge getters hide the stored edges while the viewport is
 * maximized, and the animation, saving and loading work on the stored ones directly.
 */
#include "kernel3d/Viewport3D.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "core/XBSFormat.h"

#include <algorithm>
#include <cmath>

TViewport3D::TViewport3D(TDesigner3D *ADS) : FDS(ADS)
{
    FCamera = std::make_unique<TCamera3D>(this);
    // Joined last, so the designer never holds a viewport without a camera.
    FDS->AddViewport(this);
}

TViewport3D::~TViewport3D()
{
    FDS->RemoveViewport(this);
}

namespace {
int RoundPixels(double v)
{
    return static_cast<int>(Round(v));
}
} // namespace

int TViewport3D::WLeft() const
{
    return RoundPixels(Left() * (FDS->Width() - 1));
}

int TViewport3D::WRight() const
{
    return RoundPixels(Right() * (FDS->Width() - 1));
}

int TViewport3D::WTop() const
{
    return RoundPixels(Top() * (FDS->Height() - 1));
}

int TViewport3D::WBottom() const
{
    return RoundPixels(Bottom() * FDS->Height());
}

int TViewport3D::WWidth() const
{
    return RoundPixels((Right() - Left()) * FDS->Width());
}

int TViewport3D::WHeight() const
{
    return RoundPixels((Top() - Bottom()) * FDS->Height());
}

TPixelRect TViewport3D::PixelRect() const
{
    const int W = FDS->Width(), H = FDS->Height();
    const int left = RoundPixels(Left() * W), right = RoundPixels(Right() * W);
    const int bottom = RoundPixels(Bottom() * H), top = RoundPixels(Top() * H);
    // Reversed edges give a size of 0, for which Contains is false everywhere.
    return {left, bottom, std::max(right - left, 0), std::max(top - bottom, 0)};
}

void TViewport3D::SetDrawMode(TModelDrawMode Value)
{
    FDrawMode = Value;
    FDS->Repaint();
}

void TViewport3D::SetMaximized(bool Value)
{
    if (FDS->AnimateTime() > 0) {
        const double keep[4] = {FLeft, FRight, FBottom, FTop};
        const double start[4] = {Left(), Right(), Bottom(), Top()};
        const double target[4] = {Value ? 0 : FLeft, Value ? 1 : FRight, Value ? 0 : FBottom, Value ? 1 : FTop};
        double *edges[4] = {&FLeft, &FRight, &FBottom, &FTop};
        // With the flag off, the getters return the stored edges, which the loop moves. The real
        // values wait in keep and are put back afterwards, also when Update throws.
        FMaximized = false;
        FMaximizing = true;
        try {
            const uint32_t t0 = FDS->TickCount();
            double t = 0;
            while (t < 1 - 0.001) {
                // The unsigned difference survives a wrap of the tick counter. With an AnimateTime
                // of 200, 50 ticks give t = 0.25, and a left edge going from 0.5 to 0 stands at
                // 0.375.
                t = std::clamp(double(FDS->TickCount() - t0) / FDS->AnimateTime(), 0.0, 1.0);
                for (int i = 0; i < 4; ++i)
                    *edges[i] = start[i] + (target[i] - start[i]) * t;
                FDS->Update();
            }
        } catch (...) {
            FMaximizing = false;
            for (int i = 0; i < 4; ++i)
                *edges[i] = keep[i];
            throw;
        }
        FMaximizing = false;
        for (int i = 0; i < 4; ++i)
            *edges[i] = keep[i];
    }
    FMaximized = Value;
    FDS->Repaint();
}

T2DPoint TViewport3D::ModelToScreen(const TVector3d &Pos) const
{
    const TVector3d s = VectorTransformPerspective(Pos, FCamera->WindowTransformMatrix());
    return T2DPoint{s.x, s.y};
}

void TViewport3D::ViewAll(int Offset, const TList3D *Objects)
{
    if (WWidth() == 0 || WHeight() == 0)
        return;
    TCamera3D *cam = FCamera.get();
    // Reset before the window matrix is read below, so that the box is measured in pixels at scale
    // 1.
    cam->SetScale(1);
    cam->SetMoveX(0);
    cam->SetMoveY(0);
    const TRect m = Offset <= 0 ? FViewOffset : TRect{Offset, Offset, Offset, Offset};
    const int W = FDS->Width(), H = FDS->Height();
    TModel3D *model = FDS->Model();

    if (cam->Navigation()) {
        TVector3d v(0, 0, 1);
        RotateVector(v, XAxis, -cam->AngleX() * M_PI / 180);
        RotateVector(v, YAxis, -cam->AngleY() * M_PI / 180);
        // Half the view angle in radians is angle * pi / 360. A radius of 10 and an angle of 90
        // degrees give 10 / tan(45) = 10 as the distance from the centre. Objects and margins play
        // no part here.
        v = v * (model->SphereRad() / std::tan(cam->NavigationAngleOfView() * M_PI / 360) / v.Length());
        cam->FNavigPos = model->GCenter() + v;
    } else {
        const TMatrix4 &win = cam->WindowTransformMatrix();
        TVector3d bmin, bmax;
        bool got = Objects && Objects->Count() > 0 && Objects->CalcGabarit(bmin, bmax, win);
        // Also reached for an empty selection, which therefore fits the whole visible model.
        if (!got)
            got = model->CalculateGabaritsVisibleObjects(bmin, bmax, MatrixMultiply(win, model->LocalMatrix()));
        if (got) {
            const double bw = bmax.x - bmin.x, bh = bmax.y - bmin.y;
            if (bw < 0.001 || bh < 0.001)
                return;
            // A box 400 wide in a viewport of 820 with margins of 10 gives 800 / 400 = 2; the
            // smaller of both ratios is used, so the box fits both ways.
            const double sx = Width() > 0 ? (WWidth() - m.Left - m.Right) / bw : 1;
            const double sy = Height() > 0 ? (WHeight() - m.Top - m.Bottom) / bh : 1;
            cam->SetScale(std::min(sx, sy));
            const double s = cam->Scale();
            // Viewport centre relative to the window centre, minus the scaled offset of the box
            // centre. In a full window of 800 with equal margins, a box from 500 to 700 at scale 2
            // gives 0 - (1200 - 800) * 2 / 2 = -400.
            cam->SetMoveX((WLeft() + WWidth() / 2 - W / 2 + (m.Left - m.Right) / 2) - (bmax.x + bmin.x - W) * s / 2);
            cam->SetMoveY((WBottom() + WHeight() / 2 - H / 2 - (m.Bottom - m.Top) / 2) +
                          (bmin.y + bmax.y - H) * s / 2);
        }
    }
    FDS->CamerasChanged();
}

void TViewport3D::ViewAll(int Offset, bool Selection)
{
    ViewAll(Offset, Selection ? &FDS->Model()->SelectionList() : nullptr);
}

void TViewport3D::ViewAll(TObject3D *Obj)
{
    TList3D list;
    list.Add(Obj);
    ViewAll(-1, &list);
}

void TViewport3D::SaveTo(TXBSNode *Node) const
{
    // The stored edges, not the getters, so a maximized viewport keeps the place it returns to.
    Node->WriteFloat("Left", FLeft);
    Node->WriteFloat("Right", FRight);
    Node->WriteFloat("Bottom", FBottom);
    Node->WriteFloat("Top", FTop);
    Node->WriteInteger("DrawMode", FDrawMode);
    Node->WriteBool("Maximized", FMaximized);
    FCamera->SaveToXBS(Node->NodeNew("Camera"));
}

void TViewport3D::LoadFrom(const TXBSNode *Node)
{
    FLeft = Node->ReadFloat("Left", 0);
    FRight = Node->ReadFloat("Right", 0);
    FBottom = Node->ReadFloat("Bottom", 0);
    FTop = Node->ReadFloat("Top", 0);
    const int mode = Node->ReadInteger("DrawMode", 0);
    // A number outside the enum, such as 7, becomes dmShade.
    FDrawMode = mode >= dmShade && mode <= dmShadeAndLines ? static_cast<TModelDrawMode>(mode) : dmShade;
    FMaximized = Node->ReadBool("Maximized", false);
    // Without a camera node the present camera stays as it is.
    if (const TXBSNode *cam = Node->FindNode("Camera"))
        FCamera->LoadFromXBS(cam);
}
