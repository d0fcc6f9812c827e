// The article of a library model and its model limits: stored forms, the
// copy of the article into a fitting, the shapes and drawing of the limits.
#include "furniture/FurnArticles.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnStored.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/NativeXml.h"

#include <cmath>

// Keeps the header data of a library model and turns its limits into a drawable mesh. Loading runs
// the base class first, then the ReadCommon of the class for the keys both stored forms share,
// then the keys of one form only. For the limits, loading ends in Build, which drops the old shape
// and fills triangle lists and edges as panels or as a box, by datum mode; Draw only shows what
// Build left. The classes meet in the XML load, where the limits take their mode from the article
// found through the model's UID generator.
TV_3D_CLASS_IMPL(TFurnArticle, TObject3D);
TV_3D_CLASS_IMPL(TModelLimits, TTriMesh);

namespace {

// The stored distance default differs from the new article's 0.
constexpr double kStoredLDistance = 200;

} // namespace

// --- TFurnArticle ---------------------------------------------------------------------------------

TFurnArticle::TFurnArticle()
    : FGUID(QUuid::createUuid()), FRotationList(std::make_unique<TUIDList>()),
      FExtraInfo(std::make_unique<TXBSDoc>())
{
    // The save and load methods here leave FGUID alone, so a loaded article keeps the identity
    // made by this constructor.
    if (FGUID.isNull())
        throw E3DError(QStringLiteral("Creating GUID failed"));
}

// Defined here because the header only forward declares TUIDList and TXBSDoc, and unique_ptr needs
// the complete types to delete them.
TFurnArticle::~TFurnArticle() = default;

void TFurnArticle::Created()
{
    if (DS())
        FRotationList->SetGenerator(DS()->UIDGen());
}

TXBSNode *TFurnArticle::ExtraInfo() const noexcept
{
    return FExtraInfo.get();
}

QString TFurnArticle::NameWithCode() const
{
    return FCode.isEmpty() ? Name() : Name() + QChar(13) + FCode;
}

// Order data, author, notes and build accuracy stay with the article. The code reaches the fitting
// only as the second part of its name.
void TFurnArticle::AssignToFastener(TFastener *Fastener) const
{
    Fastener->SetDatumMode(FDatumMode);
    Fastener->SetName(NameWithCode());
    Fastener->SetColor(Color());
    Fastener->SetLumetType(FLumetType);
    // Only these two modes write the fitting's angle fields; in other modes they keep what they
    // held. With parallel faces and a distance of 200 the fitting's LAngle is set to 200, a
    // length, so its readers must look at the datum mode before taking it for radians.
    if (FDatumMode == fdmFaceFace) {
        Fastener->SetLAngleRange(FLAngleRange);
        Fastener->SetLAngle(FLAngle);
    } else if (FDatumMode == fdmParallelFaces) {
        // The fitting keeps the distance in its angle fields.
        Fastener->SetLAngleRange(FLDistanceRange);
        Fastener->SetLAngle(FLDistance);
    }
    Fastener->SetForEstimate(FForEstimate);
    Fastener->SetSymmetrizable(FAllowSymmetry);
    if (FFurniture && Fastener->HasParams())
        Fastener->GetParams()->DeleteNode("Elements");
}

// The keys both stored forms share; N is a document node or an XML node.
template <class N>
void TFurnArticle::ReadCommon(const N &Node)
{
    FCode = Node.ReadString("Code");
    FAuthor = Node.ReadString("Author");
    FSubject = Node.ReadString("Subject");
    FEnterprise = Node.ReadString("Enterprise");
    FNotes = Node.ReadString("Notes");
    FOrderCode = Node.ReadString("OrderCode");
    FOrderName = Node.ReadString("OrderName");
    FDatumMode = StoredEnum(Node.ReadInteger("DatumMode", 0), fdmJoint, fdmNone);
    // Without the three keys the angle and both ends of its range are HalfPi, a range of zero
    // width at 90 degrees.
    FLAngle = StoredFinite(Node.ReadFloat("LAngle", HalfPi), HalfPi);
    FLAngleRange.Min = StoredFinite(Node.ReadFloat("LAngle.Min", HalfPi), HalfPi);
    FLAngleRange.Max = StoredFinite(Node.ReadFloat("LAngle.Max", HalfPi), HalfPi);
    // An absent key reads as 200, not as the 0 of a new article. Both writers must pass the same
    // default as this reader, or a value left out as the default could come back as another one.
    FLDistance = StoredSize(Node.ReadFloat("LDistance", kStoredLDistance), kStoredLDistance);
    FLDistanceRange.Min = StoredSize(Node.ReadFloat("LDistance.Min", kStoredLDistance), kStoredLDistance);
    FLDistanceRange.Max = StoredSize(Node.ReadFloat("LDistance.Max", kStoredLDistance), kStoredLDistance);
    FForEstimate = Node.ReadBool("ForEstimate", true);
    FAllowSymmetry = Node.ReadBool("AllowSymmetry", false);
    FBuildAccuracy = StoredFinite(Node.ReadFloat("BuildAccuracy", 0.7), 0.7);
}

void TFurnArticle::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    Node->WriteString("Code", FCode);
    Node->WriteString("FurnType", FFurnType);
    Node->WriteString("Author", FAuthor);
    Node->WriteString("Subject", FSubject);
    Node->WriteString("Enterprise", FEnterprise);
    Node->WriteString("Notes", FNotes);
    Node->WriteString("OrderCode", FOrderCode);
    Node->WriteString("OrderName", FOrderName);
    Node->WriteInteger("DatumMode", FDatumMode);
    Node->WriteFloat("LAngle", FLAngle, HalfPi);
    Node->WriteFloat("LAngle.Min", FLAngleRange.Min, HalfPi);
    Node->WriteFloat("LAngle.Max", FLAngleRange.Max, HalfPi);
    Node->WriteFloat("LDistance", FLDistance, kStoredLDistance);
    Node->WriteFloat("LDistance.Min", FLDistanceRange.Min, kStoredLDistance);
    Node->WriteFloat("LDistance.Max", FLDistanceRange.Max, kStoredLDistance);
    Node->WriteBool("ForEstimate", FForEstimate, true);
    Node->WriteBool("AllowSymmetry", FAllowSymmetry);
    Node->WriteFloat("BuildAccuracy", FBuildAccuracy, 0.7);
    Node->WriteInteger("LumetType", FLumetType);
    // Written false too: its absence means "derive it from the datum mode".
    Node->NodeNew("Furniture")->SetAsBool(FFurniture);
    Node->WriteInteger("FileType", FFileType);
    // The name is set after Assign, since the copy may bring along the name of the source root,
    // and LoadFromXBS looks the node up as "ExtraInfo".
    TXBSNode *extra = Node->NodeNew("ExtraInfo");
    extra->Assign(FExtraInfo.get());
    extra->SetName("ExtraInfo");
    FRotationList->SaveToXBS(Node->NodeNew("RotationList"));
}

void TFurnArticle::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    // Has to run before the lines below, which derive the furniture flag and the file type from
    // FDatumMode.
    ReadCommon(*Node);
    FFurnType = Node->ReadString("FurnType");
    FLumetType = StoredEnum(Node->ReadInteger("LumetType", 0), lftLeg, lftNone);
    // Looked up as a node rather than read with a default, so that a stored false can be told from
    // an absent key. An absent key gives true exactly when there is a datum mode.
    const TXBSNode *furn = Node->FindNode("Furniture");
    FFurniture = furn ? furn->AsBool() : FDatumMode != fdmNone;
    FFileType = StoredEnum(Node->ReadInteger("FileType", 0), fftFragment, fftNone);
    // Fills in only a file type that is fftNone. With the furniture flag a datum mode gives
    // fftFurniture and no mode gives fftFragment; without the flag a mode gives fftBlockFurn, and
    // no mode leaves fftNone. A node with neither key and mode fdmFace thus gets the flag true and
    // the type fftFurniture.
    if (FFurniture && FFileType == fftNone)
        FFileType = FDatumMode != fdmNone ? fftFurniture : fftFragment;
    else if (!FFurniture && FFileType == fftNone && FDatumMode != fdmNone)
        FFileType = fftBlockFurn;
    // Extra data from before the load never survives: it is replaced by the stored children or
    // cleared.
    if (const TXBSNode *extra = Node->FindNode("ExtraInfo"))
        FExtraInfo->AssignChildren(extra);
    else
        FExtraInfo->Clear();
    FRotationList->LoadFromXBS(Node->FindNode("RotationList"));
}

// The XML form has no keys for FurnType, LumetType, Furniture, FileType and ExtraInfo. LoadFromXml
// does not reset them, so apart from the file type set there they keep what the object held
// before.
void TFurnArticle::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    Node.WriteString("Code", FCode);
    Node.WriteString("Author", FAuthor);
    Node.WriteString("Subject", FSubject);
    Node.WriteString("Enterprise", FEnterprise);
    Node.WriteString("Notes", FNotes);
    Node.WriteString("OrderCode", FOrderCode);
    Node.WriteString("OrderName", FOrderName);
    Node.WriteInteger("DatumMode", FDatumMode, 0);
    Node.WriteFloat("LAngle", FLAngle, HalfPi);
    Node.WriteFloat("LAngle.Min", FLAngleRange.Min, HalfPi);
    Node.WriteFloat("LAngle.Max", FLAngleRange.Max, HalfPi);
    Node.WriteFloat("LDistance", FLDistance, kStoredLDistance);
    Node.WriteFloat("LDistance.Min", FLDistanceRange.Min, kStoredLDistance);
    Node.WriteFloat("LDistance.Max", FLDistanceRange.Max, kStoredLDistance);
    Node.WriteBool("ForEstimate", FForEstimate, true);
    Node.WriteBool("AllowSymmetry", FAllowSymmetry, false);
    Node.WriteFloat("BuildAccuracy", FBuildAccuracy, 0.7);
    FRotationList->SaveToXml(Node.NodeNew("RotationList"));
}

void TFurnArticle::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    ReadCommon(Node);
    FRotationList->LoadFromXml(Node.FindNode("RotationList"));
    // The flag is not read from XML, so this tests the value the object already had, true for a
    // new article. Unlike in LoadFromXBS, the datum mode plays no part.
    if (FFurniture)
        FFileType = fftFurniture;
}

// --- TModelLimits -----------------------------------------------------------------------------------

TModelLimits::TModelLimits() = default;
TModelLimits::~TModelLimits() = default;

void TModelLimits::Created()
{
    TTriMesh::Created();
    SetName(QStringLiteral("Size"));
    SetColor(65280);
    SetFlag(o3fLimits, true);
}

namespace {

// A temporary panel: the rectangle (X1, Y1)-(X2, Y2) extruded by Thick.
T3DPtr<TExtrusionBody> LimitPanel(TModelLimits &L, double X1, double Y1, double X2, double Y2, double Thick)
{
    // The panel lasts only as long as the returned pointer, so a caller must hand it to AddPanel
    // before its case block ends.
    T3DPtr<TExtrusionBody> b = TObject3D::CreateTemp<TExtrusionBody>(L.DS());
    b->SetMaterial(L.Material());
    b->Contour().AddRectangle(X1, Y1, X2, Y2);
    b->SetThickness(Thick);
    return b;
}

} // namespace

// Builds each panel and takes its triangles (in one new list) and edges.
void TModelLimits::AddPanel(TExtrusionBody &Body)
{
    Body.Build();
    // The triangles are copied through this matrix, so the panel must be placed and turned before
    // AddPanel; later moves do not reach the copy.
    const TMatrix4 m = Body.GlobalMatrix();
    TTriangleList *dst = NewTriList(Material());
    for (int i = 0; i < Body.TriListsCount(); ++i)
        dst->AddTriangles(*Body.GetTriList(i), m);
    AddBindings(&Body, true);
}

void TModelLimits::AddGrid(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2)
{
    // A step of 0 means no grid. The limit also stops tiny steps from asking for a huge number of
    // lines: a side of 500 at a step of 0.001 would need about 500000.
    if (FGridSize <= 0.001)
        return;
    Edges()->AddGrid(Pos, Dir1, Dir2, FGridSize, FGridSize)->SetTwoSided(true);
}

void TModelLimits::BuildPanels()
{
    const double w = FSize.x, h = FSize.y, d = FSize.z;
    const double t1 = FThickness1, t2 = FThickness2;
    switch (FDatumMode) {
    case fdmFace: {
        auto p = LimitPanel(*this, -w / 2, -h / 2, w / 2, h / 2, t1);
        // Moves the panel back by its own thickness, so its front face lies at z = 0, in the plane
        // of the grid. A thickness of 16 fills z from -16 to 0.
        p->SetPositionZ(-t1);
        AddPanel(*p);
        AddGrid({-w / 2, -h / 2, 0}, {w, 0, 0}, {0, h, 0});
        break;
    }
    case fdmFaceEdge: {
        // The two halves meet at x = 0 and each is set back by its own thickness. With 16 and 32
        // the backs lie at -16 and -32 while the fronts stay flush at z = 0, so one grid covers
        // both.
        auto p1 = LimitPanel(*this, -w / 2, -h / 2, 0, h / 2, t1);
        p1->SetPositionZ(-t1);
        AddPanel(*p1);
        auto p2 = LimitPanel(*this, 0, -h / 2, w / 2, h / 2, t2);
        p2->SetPositionZ(-t2);
        AddPanel(*p2);
        AddGrid({-w / 2, -h / 2, 0}, {w, 0, 0}, {0, h, 0});
        break;
    }
    case fdmParallelFaces: {
        auto p1 = LimitPanel(*this, 0, -h / 2, w, h / 2, t1);
        p1->SetPositionZ(-t1);
        AddPanel(*p1);
        auto p2 = LimitPanel(*this, 0, -h / 2, w, h / 2, t2);
        // The second panel starts at the distance itself, so the clear gap is exactly FLDistance:
        // with 16 and 200 the panels fill -16 to 0 and 200 to 216. The depth in FSize is not used
        // in this mode.
        p2->SetPositionZ(FLDistance);
        AddPanel(*p2);
        break;
    }
    case fdmFaceFace:
    case fdmJoint: {
        // Pin-like fittings reach through the second panel to both sides.
        const double y0 = FParamType == pftMiniFix || FParamType == pftShelfPin ? -h : 0;
        const bool joint = FDatumMode == fdmJoint;
        auto p1 = joint ? LimitPanel(*this, 0, 0, w, d, t1) : LimitPanel(*this, 0, -d / 2, w, d / 2, t1);
        p1->RotateX(HalfPi);
        AddPanel(*p1);
        auto p2 = joint ? LimitPanel(*this, 0, y0, d, h, t2) : LimitPanel(*this, -d / 2, y0, d / 2, h, t2);
        p2->RotateY(-HalfPi);
        // The turn about Y stands the panel upright at a right angle to the first, so only the
        // difference from 90 degrees is left to turn: a corner angle of 120 degrees turns it by
        // 30, one of 90 by nothing.
        p2->RotateZ(FLCornerAngle - HalfPi);
        AddPanel(*p2);
        AddGrid({0, 0, -d / 2}, {w, 0, 0}, {0, 0, d});
        // The second side is taken from the Y axis of the turned panel, so the grid leans with it
        // at other corner angles. It runs h from the corner, also when y0 takes the panel down to
        // -h.
        AddGrid({0, 0, -d / 2}, {0, 0, d}, p2->NObjectToLocal(TVector3d(0, 1, 0)) * h);
        break;
    }
    case fdmFaceButt: {
        auto p1 = LimitPanel(*this, 0, -d / 2, w, d / 2, t1);
        // The X offset makes the first panel start where the thickness of the second ends, so they
        // butt instead of overlapping. Half of t1 centres its thickness on y = 0: with 16 it fills
        // -8 to 8.
        p1->SetPosition(TVector3d(t2, t1 / 2, 0));
        p1->RotateX(HalfPi);
        AddPanel(*p1);
        auto p2 = LimitPanel(*this, -d / 2, -h / 2, d / 2, h / 2, t2);
        p2->RotateY(HalfPi);
        AddPanel(*p2);
        AddGrid({0, -h / 2, -d / 2}, {0, 0, d}, {0, h, 0});
        break;
    }
    // Build sends only the modes handled above. A mode added to its list but not here would give
    // an empty shape.
    default:
        break;
    }
}

void TModelLimits::BuildBox()
{
    const double w = FSize.x, h = FSize.y, d = FSize.z;
    T3DEdgeList *edges = Edges();
    // Corners 0 to 3 go round the face at z = 0, and adding 4 gives the same corner at z = d. The
    // box starts at the origin and is not centred on it.
    const TVector3d c[8] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}};
    // Each pass adds one edge of either end face and one joining them, 12 in all. The remainder
    // closes the loops: for i = 3 the lines are 3-0, 7-4 and 3-7.
    for (int i = 0; i < 4; ++i) {
        edges->AddLine(c[i], c[(i + 1) % 4]);
        edges->AddLine(c[i + 4], c[(i + 1) % 4 + 4]);
        edges->AddLine(c[i], c[i + 4]);
    }
    TTriangleList *list = NewTriList(Material());
    if (Material())
        Material()->SetColorUse(true);
    const TVector3d x(w, 0, 0), y(0, h, 0), z(0, 0, d);
    // Each face as position and two sides whose cross product points out.
    const TVector3d faces[6][3] = {{ZeroVector, y, x}, {z, x, y},     {ZeroVector, x, z},
                                   {y, z, x},          {ZeroVector, z, y}, {x, y, z}};
    // For the first entry y cross x points to -z, away from the box at z = 0; the second starts at
    // z, and x cross y points to +z. Swapping the two sides of an entry would turn that face
    // inwards.
    for (const auto &f : faces) {
        list->AddRect(f[0], f[1], f[2], false, false);
        AddGrid(f[0], f[1], f[2]);
    }
}

void TModelLimits::Build()
{
    // The builders below only append, so without clearing first a second Build would pile the new
    // shape on the old one.
    ClearTriLists();
    ClearBindings();
    // Comes before the shapes because the triangle lists are created with Material().
    if (DS())
        SetMaterialName(QStringLiteral("~$$$ModelLimits"));
    switch (FDatumMode) {
    case fdmFace:
    case fdmFaceEdge:
    case fdmParallelFaces:
    case fdmFaceFace:
    case fdmJoint:
    case fdmFaceButt:
        BuildPanels();
        break;
    default:
        BuildBox();
        break;
    }
    SizeChanged();
    NotifyChanges();
}

void TModelLimits::PrepareToDraw(const TMatrix4 &Matrix)
{
    // The base call comes first, so that any order it works out is replaced by the fixed one
    // below.
    TTriMesh::PrepareToDraw(Matrix);
    // Always at one end of the draw order.
    zOrder = DS() && DS()->DrawMode() == dmLines ? -1e25 : 1e25;
}

void TModelLimits::Draw(TRenderer *Renderer)
{
    if (!Renderer->Rendering())
        return;
    // Limits outside a model fall back on the renderer's designer. That may be null too, hence the
    // tests of ds below.
    TDesigner3D *ds = DS() ? DS() : Renderer->DS();
    const bool shown = (ds && ds->DrawLimits()) || Picked();
    const bool visibleLines = Renderer->Mode() == rmFill && Renderer->DrawMode() == dmVisibleLine;
    // FForceDraw overrides everything. Otherwise the limits must be switched on or picked, and in
    // visible line mode the fill pass is skipped while the line pass still draws them.
    if (!FForceDraw && !(shown && !visibleLines))
        return;
    if (Renderer->Mode() == rmFill) {
        const uint32_t color = Highlighted() && ds ? ds->HighlightedColor() : Color();
        // Alpha 0.75.
        Renderer->SetColor(color, 0.25);
        for (int i = 0; i < TriListsCount(); ++i)
            Renderer->DrawTriangles(GetTriList(i));
    } else if (Renderer->Mode() == rmLines) {
        // The width is renderer state, so it is put back afterwards, or whatever is drawn next
        // would inherit it.
        const double old = Renderer->LineWidth();
        Renderer->SetLineWidth(FLineWidth);
        Edges()->DrawLines(Renderer);
        TTriMesh::Draw(Renderer);
        Renderer->SetLineWidth(old);
    }
}

void TModelLimits::RayIntersect(TRayInfo &Ray)
{
    if (Ray.Tag == 1)
        TTriMesh::RayIntersect(Ray);
}

// The keys both stored forms share; N is a document node or an XML node.
template <class N>
void TModelLimits::ReadCommon(const N &Node)
{
    // These defaults belong to the stored form: a node without size keys gives 200 x 300 x 100,
    // not the 500 x 800 x 300 of a new object. The defaults in SaveToXml must stay equal to them.
    FSize.x = StoredSize(Node.ReadFloat("Width", 200), 200);
    FSize.y = StoredSize(Node.ReadFloat("Height", 300), 300);
    FSize.z = StoredSize(Node.ReadFloat("Depth", 100), 100);
    FGridSize = StoredSize(Node.ReadFloat("GridSize", 0), 0);
    FLCornerAngle = StoredFinite(Node.ReadFloat("LAngle", HalfPi), HalfPi);
    FLDistance = StoredSize(Node.ReadFloat("LDistance", 100), 100);
    FDatumMode = StoredEnum(Node.ReadInteger("DatumMode", 0), fdmJoint, fdmNone);
}

// Thicknesses, parameter type, line width and the active and force flags have no keys in either
// form. A load builds with the thicknesses and type the object already has, 16 and pftNone for a
// new one.
void TModelLimits::SaveToXBS(TXBSNode *Node) const
{
    TTriMesh::SaveToXBS(Node);
    Node->WriteFloat("Width", FSize.x);
    Node->WriteFloat("Height", FSize.y);
    Node->WriteFloat("Depth", FSize.z);
    Node->WriteFloat("GridSize", FGridSize);
    Node->WriteFloat("LAngle", FLCornerAngle, HalfPi);
    Node->WriteFloat("LDistance", FLDistance, 100);
    Node->WriteInteger("DatumMode", FDatumMode);
}

void TModelLimits::LoadFromXBS(const TXBSNode *Node)
{
    TTriMesh::LoadFromXBS(Node);
    ReadCommon(*Node);
    // The shape follows from the values just read, so it is built anew after them.
    Build();
}

void TModelLimits::SaveToXml(TXmlNode Node) const
{
    TTriMesh::SaveToXml(Node);
    Node.WriteFloat("Width", FSize.x, 200);
    Node.WriteFloat("Height", FSize.y, 300);
    Node.WriteFloat("Depth", FSize.z, 100);
    Node.WriteFloat("GridSize", FGridSize, 0);
    Node.WriteFloat("LAngle", FLCornerAngle, HalfPi);
    Node.WriteFloat("LDistance", FLDistance, 100);
    Node.WriteInteger("DatumMode", FDatumMode, 0);
}

void TModelLimits::LoadFromXml(TXmlNode Node)
{
    TTriMesh::LoadFromXml(Node);
    ReadCommon(Node);
    // A library model's limits follow its article.
    if (DS())
        if (auto *a = static_cast<TFurnArticle *>(DS()->UIDGen()->FindObject(TFurnArticle::StaticClass())))
            FDatumMode = a->DatumMode();
    Build();
}
