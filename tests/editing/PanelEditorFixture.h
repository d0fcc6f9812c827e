// A panel editor over the fake view: a 600 x 400 panel of the model turned
// out of the world axes, its stored bytes, and band materials.
#pragma once

#include "PanelGeneratorScope.h"
#include "ContourEditorHarness.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "editing/PanelBandTools.h"
#include "editing/PanelEditor.h"
#include "furniture/FurnClassesParams.h"
#include "furniture/FurnPanel.h"
#include "platform/Classes.h"

#include <memory>

struct PanelEditorFixture : ContourEditorFixture
{
    TPanelGeneratorScope Generator;
    TFurnPanel *Panel = nullptr;

    PanelEditorFixture()
    {
        RegisterFurnitureClasses();
        Panel = MakePanel<TFurnPanel>();
    }
    template <class T>
    T *MakePanel()
    {
        auto *p = TObject3D::CreateOwned<T>(View.Designer.Model());
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->SetMaterialName(QStringLiteral("ЛДСП"));
        p->RotateX(M_PI / 2);
        p->Translate(TVector3d(100, 0, 50));
        return p;
    }
    void StartPanel(TFurnPanel *P = nullptr)
    {
        Host.Action = TActionClass::Of<TFurnPanelEditor>().Create(&View, &Params, &Options, &Undo);
        Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
        PEd()->AnimateCamera = false;
        PEd()->EditPanel(P ? P : Panel);
    }
    TFurnPanelEditor *PEd() const { return static_cast<TFurnPanelEditor *>(Host.Action.get()); }
    // The contour element of panel element Index (they keep their order).
    T2DElement *Side(int Index) const { return PEd()->EditContour()->Objects(Index); }
    TContourEditorElemData *Data(int Index) const { return TFurnPanelCustomEditor::ElemData(Side(Index)); }
    int BandsOn(int Index) const { return Data(Index) ? Data(Index)->Butts().Count() : 0; }

    // The panel's stored form in a document of its own.
    static QByteArray Stored(const TFurnPanel *P)
    {
        TXBSDoc doc;
        P->SaveToXBS(doc.NodeNew("Panel"));
        TMemoryStream s;
        doc.SaveToStream(s);
        return s.ToByteArray();
    }
    static std::shared_ptr<TTempButtMaterial> Material(const QString &Name, double Thick, bool SingleCut = false)
    {
        auto m = std::make_shared<TTempButtMaterial>(Name);
        m->SetThickness(Thick);
        m->SetSign(Name.left(1));
        m->SetSingleCut(SingleCut);
        return m;
    }
    static TFurnButt *FurnAddButt(TFurnPanel *P, int Elem, const char *Mat)
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(2);
        b->SetMaterial(QString::fromUtf8(Mat));
        return b;
    }
    // Finishes the editor as its finish button does.
    void Finish() { PEd()->FinishClick(); }
};
