// The objects and materials to draw, the drawing information of windows and
// the sheets' files, libraries and windows.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"

#include "core/LibManager.h"
#include "core/XBSFormat.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "furniture/Fasteners.h"
#include "furniture/SamePartTest.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QFileInfo>

#include <cstring>

using namespace drawings;

namespace {

// The panel joins Owner's list, so a later AddObjects on that list meets it; callers keep just the
// plain pointer. The name is the same for each panel, so two calls with one Pos and the default
// material give equal parts. Pos is stored as given, "5" and not "005"; the padded form comes from
// the entry's Position().
TFurnPanel *Panel(T3DObjectList *Owner, const char *Pos, const char *Material = "ДСП")
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->SetArtPos(QString::fromUtf8(Pos));
    p->SetName(QStringLiteral("Полка"));
    p->SetMaterialName(QString::fromUtf8(Material));
    return p;
}

// Windows of a host that records what the generator asks of them.
class TRecordingWindow : public IDrawingWindow
{
public:
    explicit TRecordingWindow(const QString &ACaption) : Caption(ACaption), FSheet(QString(), 1.0) {}
    TOblOkn &Sheet() override { return FSheet; }
    // Hands out the same document on each call, so what CreateWindow writes into a window can be
    // read back later through the TDrawingForms functions.
    TXBSNode &DrawingInfo() override { return FInfo; }
    QString FileName() const override { return Caption; }
    // Counted rather than flagged, so a test can tell one activation from two.
    void Activate() override { ++Activated; }
    QString Caption;
    int Activated = 0;

private:
    TOblOkn FSheet;
    TXBSDoc FInfo;
};

class TRecordingWindows : public IDrawingWindows
{
public:
    IDrawingWindow *CreateWindow(const QString &Caption) override
    {
        // Each window has its own allocation, so the pointer handed out stays valid when a later
        // push_back moves the vector's elements.
        Items.push_back(std::make_unique<TRecordingWindow>(Caption));
        return Items.back().get();
    }
    std::vector<IDrawingWindow *> Windows() override
    {
        // A new vector on each call: GetChildListByDrawingType takes the windows it finds out of
        // the list passed to it, and Items must not lose them.
        std::vector<IDrawingWindow *> out;
        for (auto &w : Items)
            out.push_back(w.get());
        return out;
    }
    std::vector<std::unique_ptr<TRecordingWindow>> Items;
};

class DrawingsKernelTest : public DrawingsTest
{
protected:
    DrawingsKernelTest() { RegisterFurnitureClasses(); }
    TDesigner3D FDS;
    // Must stay below FDS: members are initialised in the order of their declaration, and this one
    // calls FDS.Model().
    T3DObjectList *M = FDS.Model();
};

} // namespace

TEST(DrawingsNames, PositionFormat)
{
    struct Case
    {
        const char *In, *Out;
    };
    // Numbers are padded to three digits and the sign is not counted, so "-5" gives "-005". Text
    // that is no whole number comes back as it is, and so does "99999999999", which does not fit
    // 32 bits.
    for (const Case c : {Case{"7", "007"}, {"1234", "1234"}, {"-5", "-005"}, {"12", "012"}, {"A5", "A5"}, {"", ""},
                         {"5.1", "5.1"}, {"99999999999", "99999999999"}})
        EXPECT_EQ(TDrawingCalc::GetArtPosFormat(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(DrawingsKernelTest, EqualPartsMergeByPosition)
{
    // Made before the panels at "5", so the order found below has to come from the positions and
    // not from the order of creation.
    Panel(M, "6");
    TFurnPanel *a = Panel(M, "5");
    TFurnPanel *b = Panel(M, "5");
    // Neither the fastener, though it shares position "5", nor the clone of a counted panel may
    // enter the list: the count at "5" stays 2.
    auto *fastener = TObject3D::CreateOwned<TFastener>(M);
    fastener->SetArtPos(QStringLiteral("5"));
    TFurnPanel *hidden = Panel(M, "7");
    hidden->SetVisible(false);
    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(M);
    clone->SetOriginal(a);

    TDrawingObjects list;
    list.AddObjects(*M, false, false);
    // An assertion, because the lines below index the entries and must not run on a shorter list.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Position(), QStringLiteral("005"));
    EXPECT_EQ(list.Items(0)->Count, 2);
    EXPECT_EQ(list.Items(0)->LinkObjects, (std::vector<TObject3D *>{a, b}));
    EXPECT_EQ(list.Items(0)->DrawingObjType, dotDrawing);
    EXPECT_EQ(list.Items(1)->Position(), QStringLiteral("006"));
    // The same object again changes nothing.
    EXPECT_EQ(list.AddObject(a, true), list.Items(0));
    EXPECT_EQ(list.Items(0)->Count, 2);
    // The lookup takes the unpadded "6" and still finds the entry whose Position() is "006".
    EXPECT_EQ(list.ObjectByArtPos(QStringLiteral("6")), list.Items(1));

    // Hidden objects only when the set asks for them.
    Params().ActiveSet()->AddHiddenObjects = true;
    TDrawingObjects all;
    all.AddObjects(*M, false, false);
    EXPECT_EQ(all.Count(), 3);
}

TEST_F(DrawingsKernelTest, BooleansAndObjectsWithoutPosition)
{
    // The two operations share position "9" but each gets its own entry, while the two panels with
    // no position become one: 2 + 1 = 3 entries, the empty position sorted first.
    for (int i = 0; i < 2; ++i)
        TObject3D::CreateOwned<TCSGOperation>(M)->SetArtPos(QStringLiteral("9"));
    Panel(M, "");
    Panel(M, "");
    TDrawingObjects merged;
    merged.AddObjects(*M, false, false);
    ASSERT_EQ(merged.Count(), 3);
    EXPECT_EQ(merged.Items(0)->Count, 2);   // the two without a position
    EXPECT_EQ(merged.Items(1)->Count, 1);
    EXPECT_EQ(merged.Items(2)->Count, 1);
    TDrawingObjects partner;
    // Has to be set before AddObjects, where the merging is decided. With it the two panels
    // without a position stay apart as well: 2 + 2 = 4.
    partner.ModeForPartnerSoft = true;
    partner.AddObjects(*M, false, false);
    EXPECT_EQ(partner.Count(), 4);
}

TEST_F(DrawingsKernelTest, SelectedObjectsOnly)
{
    TFurnPanel *selected = Panel(M, "5");
    selected->SetSelected(true);
    Panel(M, "5");
    auto *layer = TObject3D::CreateOwned<TLayer3D>(M);
    Panel(layer, "5");
    Panel(M, "8");
    // The switch decides which positions get an entry: "5" has a selected panel, while "8" has
    // none and is left out.
    Params().MakeForSelected = true;
    TDrawingObjects list;
    list.AddObjects(*M, false, false);
    ASSERT_EQ(list.Count(), 1);
    // The unselected equal panel of the top list counts; the one in a layer does not.
    EXPECT_EQ(list.Items(0)->Count, 2);
    Params().MakeForSelected = false;
    TDrawingObjects every;
    every.AddObjects(*M, false, false);
    ASSERT_EQ(every.Count(), 2);
    // With the switch off the panel inside the layer is counted too: two at the top and one in the
    // layer.
    EXPECT_EQ(every.Items(0)->Count, 3);
}

TEST_F(DrawingsKernelTest, DrawingInformationAndComparison)
{
    TFurnPanel *panel = Panel(M, "5");
    TDrawingObjects list;
    list.AddObjects(*M, false, false);
    TDrawingObj &entry = *list.Items(0);
    entry.Child3D_UID = 12;
    TXBSDoc info;
    entry.SaveTo(&info);
    EXPECT_EQ(info.ReadInteger("ChildUID", -1), 12);
    EXPECT_EQ(info.ReadInteger("ObjUID", -1), panel->UID());
    EXPECT_EQ(info.ReadString("ObjArtPos"), QStringLiteral("5"));
    EXPECT_NE(info.FindNode("Obj"), nullptr);
    EXPECT_NE(info.FindNode("Holes"), nullptr);

    // Until the model tools' test is registered, nothing is the same part.
    EXPECT_FALSE(entry.Compare(&info));
    // Compare also leaves its answer in IsChanged, as the opposite of what it returns.
    EXPECT_TRUE(entry.IsChanged);
    // The registered test counts its calls.
    static int calls = 0;
    // Says yes to any pair, so a false result further down must come from Compare's own checks of
    // count and position. The counter is static because a local class cannot use an automatic
    // variable of the function around it.
    struct TAlwaysSame : ISamePartTest
    {
        bool IsEqual(TObject3D *, TObject3D *) override
        {
            ++calls;
            return true;
        }
    };
    RegisterSamePartTest([](THoleDrilling *, const TFurnPositionOptions &) -> std::unique_ptr<ISamePartTest> {
        return std::make_unique<TAlwaysSame>();
    });
    EXPECT_TRUE(entry.Compare(&info));
    EXPECT_FALSE(entry.IsChanged);
    EXPECT_EQ(calls, 1);

    // A count that differs ends the comparison before the stored object is
    // made again and compared.
    entry.Count = 2;
    EXPECT_FALSE(entry.Compare(&info));
    EXPECT_TRUE(entry.IsChanged);
    EXPECT_EQ(calls, 1);
    // The position is compared too.
    entry.Count = 1;
    // The count is back at 1, so the position is the one difference left: the panel now has "6",
    // the stored information "5". Changing the panel is enough, as the entry takes the position
    // from it.
    panel->SetArtPos(QStringLiteral("6"));
    EXPECT_FALSE(entry.Compare(&info));
    EXPECT_EQ(calls, 1);
    // The registration outlives this test; left in place, it would tell later tests that any two
    // parts are the same.
    RegisterSamePartTest(nullptr);
}

TEST_F(DrawingsKernelTest, WorkingCopies)
{
    TFurnPanel *panel = Panel(M, "5");
    // Moved off the origin, so that the matrix comparison below cannot succeed merely because both
    // matrices are the identity.
    panel->SetPosition(TVector3d(100, 0, 0));
    TDrawingObjects list;
    list.AddObjects(*M, false, false);
    TDrawingObj &entry = *list.Items(0);
    list.MakeObjsCopy();
    ASSERT_TRUE(entry.HasCopy());
    EXPECT_NE(entry.Obj(), panel);
    EXPECT_EQ(entry.OriginalObj(), panel);
    EXPECT_TRUE(entry.Obj()->InheritsFrom(TFurnPanelCrop::StaticClass()));
    EXPECT_EQ(static_cast<TFurnPanel *>(entry.Obj())->ForDrawing(), fcmDrawing);
    // The copy's local matrix carries the panel's whole global placement. The comparison is byte
    // for byte and allows no rounding.
    const TMatrix4 local = entry.Obj()->LocalMatrix(), world = panel->GlobalMatrix();
    EXPECT_EQ(std::memcmp(&local, &world, sizeof local), 0);
    EXPECT_EQ(entry.ObjUID(), panel->UID());
    // Obj() falls back to the panel from here on, so a pointer taken from Obj() earlier must not
    // be used any more.
    list.DeleteObjsCopy();
    EXPECT_EQ(entry.Obj(), panel);
    EXPECT_FALSE(entry.HasCopy());
}

TEST_F(DrawingsKernelTest, Materials)
{
    TFurnPanel *p = Panel(M, "1", "A");
    p->Plastics().Add()->SetMaterial(QStringLiteral("Пластик"));
    TFurnButt *sheet = p->Butts().Add();
    sheet->SetMaterial(QStringLiteral("Кромка"));
    // An edge of this type brings its material into the list. The edge added next keeps its
    // default type, and its "Лента" is missing from the expected names.
    sheet->SetButtType(fbtSheet);
    p->Butts().Add()->SetMaterial(QStringLiteral("Лента"));
    TFurnPanel *b = Panel(M, "2", "B");
    // Hidden but still listed: "B" appears among all materials, and as the one selected panel it
    // fills the selected list.
    b->SetVisible(false);
    b->SetSelected(true);
    drawings::TMaterialList materials;
    materials.AddMaterials(*M, false);
    QStringList names;
    for (int i = 0; i < materials.FAllMaterialList.Count(); ++i)
        names << materials.FAllMaterialList.Items(i)->Name;
    EXPECT_EQ(names, (QStringList{"A", "Пластик", "Кромка", "B"}));
    ASSERT_EQ(materials.FSelectedMaterialList.Count(), 1);

    // Stored switches over the model's materials.
    TMaterials model;
    model.Add(QStringLiteral("B"));
    model.Add(QStringLiteral("A"));
    TXBSDoc stored;
    TMaterials source;
    source.Add(QStringLiteral("A"))->Drawing = false;
    source.Add(QStringLiteral("C"));
    source.SaveTo(&stored);
    // The model holds B, A and the file A, C. The stored order wins for what both have, so A comes
    // first with Drawing off; C, unknown to the model, is dropped; B, not stored, follows with its
    // default.
    model.LoadFrom(&stored);
    ASSERT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Items(0)->Name, QStringLiteral("A"));
    EXPECT_FALSE(model.Items(0)->Drawing);
    EXPECT_EQ(model.Items(1)->Name, QStringLiteral("B"));
    EXPECT_TRUE(model.Items(1)->Drawing);
    EXPECT_EQ(model.SpecificCount(), 2);

    // Switching lists carries the switches over.
    materials.FAllMaterialList.FindMat(QStringLiteral("B"))->Specific = false;
    materials.SetOnlySelected(true);
    EXPECT_FALSE(materials.MaterialList().FindMat(QStringLiteral("B"))->Specific);
    TDrawingObjects list;
    // Panel "2" is hidden; without this the list would have no second entry to ask.
    Params().ActiveSet()->AddHiddenObjects = true;
    list.AddObjects(*M, false, false);
    materials.MaterialList().FindMat(QStringLiteral("B"))->Drawing = false;
    EXPECT_FALSE(list.Items(1)->IsMakeDrawing(materials));
    // "B" was switched off in the selected list; going back takes that into the full list, so
    // entry 1 stays off while "A" is still drawn.
    materials.SetOnlySelected(false);
    EXPECT_TRUE(list.Items(0)->IsMakeDrawing(materials));
    EXPECT_FALSE(list.Items(1)->IsMakeDrawing(materials));
}

TEST_F(DrawingsKernelTest, SheetsInFilesLibrariesAndWindows)
{
    TFurnPanel *panel = Panel(M, "5");
    TDrawingObjects list;
    list.AddObjects(*M, false, false);
    TCustomDrawing2DForm sheet(list.Items(0));
    sheet.DrawAction();

    const QString file = FSettings.Dir("sheet.ldw");
    sheet.SaveToFile(file);
    TOblOkn back(QString(), 1.0);
    EXPECT_TRUE(TRWFiles::ReadLDWFromFile(file, &back));

    // A library entry in the active folder, its name made a file name; the
    // same name again replaces it.
    ILibraryPtr lib = GetLibManager().CreateLibrary(FSettings.Dir("drawings.qyn"));
    lib->CreateDirectory(QStringLiteral("Заказ"));
    lib->SetActivePath(QStringLiteral("Заказ"));
    sheet.SaveToLibrary(*lib, QStringLiteral("a/b"));
    sheet.SaveToLibrary(*lib, QStringLiteral("a/b"));
    QStringList files;
    lib->GetFiles(QStringLiteral("Заказ"), files);
    EXPECT_EQ(files, QStringList{"a_b.ldw"});
    // A sheet that cannot be written leaves the entry of its name as it was.
    struct TFailingSheet : TCustomDrawing2DForm
    {
        using TCustomDrawing2DForm::TCustomDrawing2DForm;
        // Fails at the step that produces the sheet's content; SaveToLibrary lets the exception
        // through to the caller.
        void WriteSheet(TStream &) override { throw EWriteError(QStringLiteral("Stream write error")); }
    };
    TFailingSheet failing(list.Items(0));
    EXPECT_THROW(failing.SaveToLibrary(*lib, QStringLiteral("a/b")), EWriteError);
    EXPECT_TRUE(lib->FileExists(QStringLiteral("Заказ\\a_b.ldw")));

    // Windows: caption made a file name, the sheet and the drawing information.
    TRecordingWindows host;
    // The registration keeps a pointer to this local host, so it is taken back with nullptr before
    // the host goes out of scope.
    SetDrawingWindows(&host);
    sheet.CreateWindow(QStringLiteral("5: Полка?"));
    ASSERT_EQ(host.Items.size(), 1u);
    TRecordingWindow &w = *host.Items[0];
    EXPECT_EQ(w.Caption, QStringLiteral("5_ Полка_"));
    EXPECT_EQ(w.Activated, 1);
    EXPECT_EQ(TDrawingForms::GetChildObjectID(w), panel->UID());
    EXPECT_EQ(TDrawingForms::GetChildDrawingObjType(w), dotDrawing);
    EXPECT_EQ(TDrawingForms::GetChildModelID(w), -1);   // no model window id: not written
    host.CreateWindow(QStringLiteral("other"))->DrawingInfo().WriteInteger("DrawingObjType", dotAssembly);
    host.CreateWindow(QStringLiteral("third"))->DrawingInfo().WriteInteger("DrawingObjType", dotDrawing);
    // found starts with the assembly window to show that matches go in front of what is there:
    // windows 0 and 2 are put before window 1. They also leave source, which keeps window 1 alone.
    std::vector<IDrawingWindow *> source = host.Windows(), found{host.Items[1].get()};
    TDrawingForms::GetChildListByDrawingType(source, found, dotDrawing, false);
    EXPECT_EQ(found, (std::vector<IDrawingWindow *>{host.Items[0].get(), host.Items[2].get(), host.Items[1].get()}));
    EXPECT_EQ(source, std::vector<IDrawingWindow *>{host.Items[1].get()});
    std::vector<IDrawingWindow *> byModel;
    // This function asks the registered host and takes no source list. No window has a model id,
    // each reads as -1, and so all three match.
    TDrawingForms::GetChildListByModelID(byModel, -1);
    EXPECT_EQ(byModel.size(), 3u);
    source = host.Windows();
    TDrawingForms::GetChildListByObjUID(source, found, panel->UID());
    // found held three windows before the call and holds one now: here the list is replaced, not
    // extended. The windows made directly on the host carry no object UID.
    EXPECT_EQ(found, std::vector<IDrawingWindow *>{host.Items[0].get()});
    SetDrawingWindows(nullptr);

    EXPECT_EQ(GetLibraryOverwriteWarning().split(QLatin1Char('\n')).size(), 3);
    EXPECT_TRUE(GetLibraryOverwriteWarning().startsWith(QStringLiteral("При выборе существующей библиотеки")));
}

TEST_F(DrawingsKernelTest, ObjectsOfAModelFile)
{
    Panel(M, "5");
    Panel(M, "5");
    auto *layer = TObject3D::CreateOwned<TLayer3D>(M);
    // Objects in a layer are found like those at the top, and the fastener at the same position is
    // left out there too, so "6" counts one.
    Panel(layer, "6");
    TObject3D::CreateOwned<TFastener>(layer)->SetArtPos(QStringLiteral("6"));
    const QString file = FSettings.Dir("model.q3d");
    {
        TXBS3DFile doc(&FDS);
        doc.WriteHeader();
        doc.SaveList(M, doc.ModelNode());
        doc.SaveToFile(file);
    }
    // A second designer, so the objects listed can come from nowhere but the file. LoadFromFile
    // reads the document; LoadList then makes the objects from its model node.
    TDesigner3D read;
    TXBS3DFile doc(&read);
    doc.LoadFromFile(file);
    doc.LoadList(doc.ModelNode(), read.Model());
    TDrawingObjects list;
    list.AddObjects(*read.Model(), false, false);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Count, 2);
    EXPECT_EQ(list.Items(1)->Position(), QStringLiteral("006"));
    EXPECT_EQ(list.Items(1)->Count, 1);
}
