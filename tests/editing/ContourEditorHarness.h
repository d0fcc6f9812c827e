// A contour editor over the fake view: a contour object turned out of the
// world axes, its contour, the model's undo history, and the mouse put on
// contour points (made binding points, so the cursor takes them exactly).
#pragma once

#include "ActionHarness.h"

#include "editing/ActionDataStorage.h"
#include "editing/ContourDrawTools.h"
#include "editing/ContourEditTools.h"
#include "editing/ContourEditor.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <gtest/gtest.h>

#include <cmath>

struct ContourEditorFixture : ::testing::Test
{
    TFakeActionView View;
    TActionDataStorage Storage;
    TActionOptions Options{&View.Designer, &Storage, nullptr};
    TFakeDynParameters Params;
    TUndo3D Undo{&View.Designer};
    TActionHost Host;
    TActionDriver Drive{View, Host.Action};
    TContour3D *Obj = nullptr;

    ContourEditorFixture()
    {
        View.Designer.Camera()->SetPerspective(false);
        Options.GridEnabled = false;
        Options.CapturePoints = true;
        Options.SelectionUsingShift = true;
        Options.ActiveColor = clNoColor3D;
        // Tools remember their data between runs, as a view does.
        Options.AfterActionCreation = TActionEvent(this, &ContourEditorFixture::Load);
        Options.BeforeActionDestruction = TActionEvent(this, &ContourEditorFixture::Save);
        Obj = TObject3D::CreateOwned<TContour3D>(View.Designer.Model());
        // The object's XY plane is the world's XZ plane, moved off the origin.
        Obj->RotateX(M_PI / 2);
        Obj->Translate(TVector3d(500, 200, -300));
    }
    ~ContourEditorFixture() override { TBaseAction::CancelAndNil(Host.Action); }
    void Load(TBaseAction *A) { Storage.LoadAction(A); }
    void Save(TBaseAction *A) { Storage.SaveAction(A); }

    T2DElemList &Src() { return Obj->Contour(); }
    TContourEditorAction *Ed() const { return static_cast<TContourEditorAction *>(Host.Action.get()); }
    TEditedContour &Cont() const { return *Ed()->EditContour(); }

    // A square 0..100 in object XY and an arc on its top side.
    void SquareWithArc()
    {
        Src().AddLine(0, 0, 100, 0);
        Src().AddLine(100, 0, 100, 100);
        Src().AddArc(T2DPoint{100, 100}, T2DPoint{0, 100}, T2DPoint{50, 100}, true);
        Src().AddLine(0, 100, 0, 0);
    }
    void Start()
    {
        Host.Action = TActionClass::Of<TContourEditorAction>().Create(&View, &Params, &Options, &Undo);
        Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Src());
    }
    // Contour coordinates of an object point, and back.
    T2DPoint ToContour(const T2DPoint &P) const { return P * Ed()->ContMatrix(); }
    T2DPoint ToObject(const T2DPoint &P) const { return P * Invert2DMatrix(Ed()->ContMatrix()); }
    TPoint Pixel(const T2DPoint &P) const { return Ed()->ContourToScreenPoint(P); }
    // The mouse on a contour point (which becomes a binding point).
    void MoveTo(const T2DPoint &P)
    {
        T2DPoint q;
        if (!Ed()->BindPoints2D().FindClosestPoint(P, 1e-9, q))
            Ed()->BindPoints2D().Add(P);
        const TPoint w = Pixel(P);
        Drive.Move(w.X + 1, w.Y);
        Drive.Move(w.X, w.Y);
    }
    // A click, never taken for the second of a double click.
    void ClickPixel(TPoint W)
    {
        View.Tick += 1000;
        Drive.Click(mbLeft, W.X, W.Y);
    }
    void ClickAt(const T2DPoint &P)
    {
        MoveTo(P);
        ClickPixel(Pixel(P));
    }
    void ClickFree(const T2DPoint &P)
    {
        MoveFree(P);
        ClickPixel(Pixel(P));
    }
    // The mouse on a pixel near a contour point, no snapping.
    void MoveFree(const T2DPoint &P)
    {
        const TPoint w = Pixel(P);
        Drive.Move(w.X, w.Y);
    }
    template <class T>
    T *Tool() const
    {
        return dynamic_cast<T *>(Ed() ? Ed()->ChildAction() : nullptr);
    }
    TFakeDynFloat *Field(IDynFloat *F) const { return static_cast<TFakeDynFloat *>(F); }
    TFakeDynButton *Btn(IDynButton *B) const { return static_cast<TFakeDynButton *>(B); }
    double Pixels() const { return View.Designer.MillimetersInPixel(); }
};

inline void ExpectPoint(const T2DPoint &A, const T2DPoint &B, double Tol = 1e-6)
{
    EXPECT_NEAR(A.x, B.x, Tol);
    EXPECT_NEAR(A.y, B.y, Tol);
}
