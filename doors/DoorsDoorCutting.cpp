/*
 * Stores a free glazing split: cut lines as fractions or millimetres, and a byte grid that says
 * which material lies where on the door. TDoorParamsCutting owns the row's layouts and the
 * material list, and the grids refer to that list by position, so both must change together.
 * Drawing turns lines into cuts and paints cells, while reading back scales the cuts to a real
 * door and takes the commonest cell value within each field. The shared layout spans the whole
 * row, so its scaling depends on the current number of doors. When loading, that number must be
 * set before the shared layout is read.
 */
#include "doors/DoorsDoorCutting.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "doors/DoorsFurnDoorCutting.h"
#include "doors/DoorsMaker.h"
#include "furniture/FurnStored.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/SysUtils.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The reference door of the layouts when a stored size is nothing.
constexpr double DefaultDoorWidth = 500;
constexpr double DefaultDoorHeight = 1000;
// A size below this is nothing.
constexpr double SizeAccuracy = 0.001;

// Kind of a straight line record in the older contour form.
constexpr uint8_t OldContourLine = 16;

// The layouts and the materials are stored under these names, Item0 onwards. Saving and loading
// both build the key here, so the two sides can't drift apart.
QByteArray ItemName(int Index)
{
    return QByteArrayLiteral("Item") + QByteArray::number(Index);
}

// A linear material without a grain direction runs along the door.
void GrainAlongLinear(TDoorMaterialCustom &Mt)
{
    // A width above zero is what marks the material as linear. A direction that is already set is
    // left as it is.
    if (Mt.Width() > 0 && Mt.TextureOrientation() == ftoNone)
        Mt.SetTextureOrientation(ftoVertical);
}

} // namespace

// --- TDoorParamsCuttingDoorCut ------------------------------------------------

TDoorParamsCuttingDoorCut::TDoorParamsCuttingDoorCut() = default;

void TDoorParamsCuttingDoorCut::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    // This runs after the base class has filled the properties, since it corrects the values just
    // read. The orientation and millimetre flags aren't touched.
    for (double *v : {&X1, &Y1, &X2, &Y2})
        *v = StoredSize(*v, 0);
}

// The result is borrowed from the layout that owns the cut, so it is valid only while that cut
// stays in its list.
TDoorParamsCuttingDoorCut *GetElemDoorCut(const T2DElement *Elem)
{
    return Elem ? dynamic_cast<TDoorParamsCuttingDoorCut *>(Elem->Data) : nullptr;
}

// --- TDoorParamsCuttingDoor -----------------------------------------------------

TDoorParamsCuttingDoor::TDoorParamsCuttingDoor() : TDoorParamsCuttingDoor(nullptr) {}

TDoorParamsCuttingDoor::TDoorParamsCuttingDoor(TDoorParamsCuttingDoors *AOwner) : FOwner(AOwner)
{
    // A std::array member starts with indeterminate bytes, so without this fill a new layout would
    // refer to random materials.
    FGrid.fill(NoCuttingMaterial);
}

TDoorParamsCuttingDoor::~TDoorParamsCuttingDoor() = default;

bool TDoorParamsCuttingDoor::IsShared() const noexcept
{
    // The test is by identity, not by content. The blank layout has the same owner but isn't
    // DoorAll, so it counts as a single door.
    return FOwner && FOwner->DoorAll() == this;
}

int TDoorParamsCuttingDoor::GridIndex(int Column, int Row)
{
    // Column and row are checked separately because a bad pair can still give an index within the
    // grid: column 0, row 100 would land on column 1, row 0.
    if (Column < 0 || Column >= GridColumns || Row < 0 || Row >= GridRows)
        RaiseListIndexError(Column * GridRows + Row);
    // Cells of one column lie next to each other, so column 2, row 5 is byte 205. The stored bytes
    // and both reflections rely on this order.
    return Column * GridRows + Row;
}

// For a shared layout over three doors this is 3, so a fraction of 1 means the right edge of the
// third door. The value follows the owner's current size and isn't remembered with the cuts.
double TDoorParamsCuttingDoor::RowSpan() const
{
    // A row without doors is drawn one door wide (its size would divide by 0).
    return IsShared() ? std::max(FOwner->Size(), 1) : 1;
}

void TDoorParamsCuttingDoor::SetDefaults() {}

void TDoorParamsCuttingDoor::SaveTo(TXBSNode *Node) const
{
    TXBSNode *cuts = Node->NodeNew("Cuts");
    // All cuts get the same node name, so their position is all that tells them apart. LoadFrom
    // reads them back by position for that reason.
    for (const auto &c : FCuts)
        c->SaveTo(cuts->NodeNew("Item"));
    // The grid is written as raw bytes, which makes the cell order and the 50 by 100 size part of
    // the stored format.
    Node->NodeNew("MaterialArray")->SetData(FGrid.data(), GridSize);
}

void TDoorParamsCuttingDoor::LoadFrom(TXBSNode *Node)
{
    FCuts.clear();
    if (!Node)
        return;
    // A node that has both forms is read from "Contour" alone, and its "Cuts" are ignored.
    if (const TXBSNode *contour = Node->FindNode("Contour"))
        LoadContour(contour);
    else if (TXBSNode *cuts = Node->FindNode("Cuts"))
        for (int i = 0; i < cuts->Count(); ++i) {
            auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
            c->LoadFrom(cuts->Nodes(i));
            FCuts.push_back(std::move(c));
        }
    // The size is compared first because the copy always fills exactly GridSize bytes.
    if (const TXBSNode *grid = Node->FindNode("MaterialArray"); grid && grid->DataSize() == GridSize)
        grid->GetData(FGrid.data(), GridSize);
}

// The older form: a count, then records of a kind byte each; a line record
// holds two points and its layer. It was drawn on doors of 500 by 1000.
void TDoorParamsCuttingDoor::LoadContour(const TXBSNode *Contour)
{
    const int size = Contour->DataSize();
    // Four bytes or fewer hold at most the count, so there are no records to read.
    if (size <= 4)
        return;
    QByteArray raw(size, Qt::Uninitialized);
    Contour->GetData(raw.data(), size);
    const char *p = raw.constData();
    const char *const end = p + size;
    // The count is a claim: the records present decide, so a damaged count
    // neither reads past the data nor allocates for records that aren't there.
    int32_t count = qFromLittleEndian<int32_t>(p);
    p += 4;
    // For the shared layout this is the number of doors, so the owner must have been resized
    // before this call. With three doors an x of 750 becomes 750 / (3 * 500) = 0.5.
    const double k = RowSpan();
    // Four doubles and a 32-bit layer make 36 bytes. The kind byte isn't included, as it has
    // already been consumed when the remaining length is compared.
    constexpr int LineRecord = 4 * 8 + 4;
    for (; count > 0 && p < end; --count) {
        const auto kind = static_cast<uint8_t>(*p++);
        // Only lines were ever written; the length of any other record is
        // unknown, so reading stops there with the lines so far.
        if (kind != OldContourLine || end - p < LineRecord)
            break;
        double v[4];
        for (double &d : v) {
            // The values come in the order x1, y1, x2, y2. They are read as little endian whatever
            // the machine's own byte order.
            d = StoredSize(qFromLittleEndian<double>(p), 0);
            p += 8;
        }
        auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
        c->X1 = v[0] / (k * DefaultDoorWidth);
        c->Y1 = v[1] / DefaultDoorHeight;
        c->X2 = v[2] / (k * DefaultDoorWidth);
        c->Y2 = v[3] / DefaultDoorHeight;
        c->LayerInd = qFromLittleEndian<int32_t>(p);
        p += 4;
        FCuts.push_back(std::move(c));
    }
}

void TDoorParamsCuttingDoor::AddCutLine(const T2DLine &ALine)
{
    AddCutLine(ALine.Pos1, ALine.Pos2);
}

// This is the inverse of BuildToContour for a cut with default flags. On a layout shared by two
// doors of 500, an x of 250 is stored as 250 / 500 * 0.5 = 0.25. Points beyond the door aren't
// clamped and give fractions outside 0..1.
void TDoorParamsCuttingDoor::AddCutLine(const T2DPoint &APos1, const T2DPoint &APos2)
{
    // The Width and Height getters replace a size near zero by the default, so the divisions below
    // don't meet a zero from an unset size.
    const double w = FOwner ? FOwner->Width() : DefaultDoorWidth;
    const double h = FOwner ? FOwner->Height() : DefaultDoorHeight;
    const double k = 1 / RowSpan();
    auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
    c->X1 = APos1.x / w * k;
    c->Y1 = APos1.y / h;
    c->X2 = APos2.x / w * k;
    c->Y2 = APos2.y / h;
    FCuts.push_back(std::move(c));
}

namespace {
// The cells of a grid of cw by ch cells whose centres can lie inside a
// region with the box mn..mx: those within the box (every cell for a box
// that is not finite). The box is widened by a hair, so that a centre on the
// outline is still tested.
struct TCellRange
{
    // The initial range is empty, as each last index is below its first. Loops over it simply
    // don't run.
    int C0 = 0, C1 = -1, R0 = 0, R1 = -1;
};
TCellRange CellsOfBox(const T2DPoint &mn, const T2DPoint &mx, double cw, double ch, int Columns, int Rows)
{
    TCellRange r;
    // Written as a negated comparison so that a cell size that is NaN is refused along with zero
    // and negative ones.
    if (!(cw > 0) || !(ch > 0))
        return r;
    if (!std::isfinite(mn.x) || !std::isfinite(mn.y) || !std::isfinite(mx.x) || !std::isfinite(mx.y))
        return {0, Columns - 1, 0, Rows - 1};
    constexpr double Hair = 1e-9;
    // Cell i has its centre at (i + 0.5) * step. With cells 10 wide and a box from 12 to 38, the
    // first is ceil(0.7) = 1 and the last is floor(3.3) = 3, which are the centres 15, 25 and 35.
    const auto first = [](double v, double step) { return std::ceil(v / step - 0.5 - Hair); };
    const auto last = [](double v, double step) { return std::floor(v / step - 0.5 + Hair); };
    // Clamping is done on doubles because converting a double outside the range of int is
    // undefined. The limits go one past the grid on purpose: a box wholly to the right gives C0 =
    // 50 and C1 = 49, an empty range.
    r.C0 = int(std::clamp(first(mn.x, cw), 0.0, double(Columns)));
    r.C1 = int(std::clamp(last(mx.x, cw), -1.0, double(Columns - 1)));
    r.R0 = int(std::clamp(first(mn.y, ch), 0.0, double(Rows)));
    r.R1 = int(std::clamp(last(mx.y, ch), -1.0, double(Rows - 1)));
    return r;
}
TCellRange CellsOfContour(const T2DElemList &AContour, double cw, double ch, int Columns, int Rows)
{
    if (AContour.Count() == 0)
        return {};
    T2DPoint mn, mx;
    AContour.Gabarits(mn, mx);
    return CellsOfBox(mn, mx, cw, ch, Columns, Rows);
}
TCellRange CellsOfField(const std::vector<T2DPoint> &AField, double cw, double ch, int Columns, int Rows)
{
    // Fewer than three corners enclose nothing. InsideField answers true for an empty list, so
    // this empty range is what keeps such a field from matching cells.
    if (AField.size() < 3)
        return {};
    T2DPoint mn = AField[0], mx = AField[0];
    for (const T2DPoint &p : AField) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return CellsOfBox(mn, mx, cw, ch, Columns, Rows);
}

// A centre inside a convex counterclockwise field. A centre on a side
// counts as moved a hair right (and far less up): of two fields sharing a
// side exactly one holds it.
bool InsideField(const std::vector<T2DPoint> &AField, double x, double y)
{
    // A positive cross product puts the centre to the left of the side, which is inside for
    // counterclockwise corners. Clockwise corners would reject inner points. Neighbouring corners
    // must differ, because a side of zero length rejects each centre.
    for (size_t i = 0; i < AField.size(); ++i) {
        const T2DPoint &a = AField[i];
        const T2DPoint &b = AField[(i + 1) % AField.size()];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double cross = dx * (y - a.y) - dy * (x - a.x);
        // The tolerance grows with the side's length, as the cross product does, so a long side
        // and a short one treat a near miss alike.
        const double eps = 1e-9 * (std::abs(dx) + std::abs(dy));
        if (cross > eps)
            continue;
        // On the line, a side going up (the right one) or running left (the top one) excludes the
        // centre, while the left and bottom sides keep it. With fields 0..100 and 100..200, a
        // centre at x = 100 goes to the second.
        if (cross < -eps || dy > 0 || (dy == 0 && dx <= 0))
            return false;
    }
    return true;
}

// The value most cells whose centres are Inside hold, the smaller of equal
// counts; NoCuttingMaterial when none is.
template <class TInside>
uint8_t MajorityOf(const TDoorParamsCuttingDoor::TGrid &Grid, const TCellRange &Cells, double cw, double ch,
                   const TInside &Inside)
{
    std::array<int, 256> counts{};
    int best = TDoorParamsCuttingDoor::NoCuttingMaterial, bestCount = 0;
    for (int r = Cells.R0; r <= Cells.R1; ++r)
        for (int c = Cells.C0; c <= Cells.C1; ++c)
            if (Inside((c + 0.5) * cw, (r + 0.5) * ch)) {
                // Empty cells vote too, so a field that is mostly unpainted gives
                // NoCuttingMaterial. That value is the greatest a byte can hold, so in a tie the
                // painted material wins.
                const int v = Grid[size_t(c * TDoorParamsCuttingDoor::GridRows + r)];
                const int n = ++counts[size_t(v)];
                // The winner is kept up to date while counting. If values 2 and 5 both end at
                // three cells, 2 wins whichever got there first.
                if (n > bestCount || (n == bestCount && v < best)) {
                    best = v;
                    bestCount = n;
                }
            }
    return static_cast<uint8_t>(best);
}

// Only cells in the range are visited, and those whose centre fails the test keep their old value.
// A field narrower than a cell may therefore change nothing.
template <class TInside>
void Fill(TDoorParamsCuttingDoor::TGrid &Grid, const TCellRange &Cells, double cw, double ch, const TInside &Inside,
          uint8_t Value)
{
    for (int r = Cells.R0; r <= Cells.R1; ++r)
        for (int c = Cells.C0; c <= Cells.C1; ++c)
            if (Inside((c + 0.5) * cw, (r + 0.5) * ch))
                Grid[size_t(c * TDoorParamsCuttingDoor::GridRows + r)] = Value;
}
} // namespace

void TDoorParamsCuttingDoor::ApplyMaterial(const T2DElemList &AContour, uint8_t AMaterialIndex)
{
    const double w = FOwner ? FOwner->Width() : DefaultDoorWidth;
    const double h = FOwner ? FOwner->Height() : DefaultDoorHeight;
    // Cells of the shared layout are stretched over the row: with three doors of 500 a cell is
    // 1500 / 50 = 30 wide, against 10 for a single door. The contour must be in the same row
    // coordinates.
    const double cw = w * RowSpan() / GridColumns;
    const double ch = h / GridRows;
    Fill(FGrid, CellsOfContour(AContour, cw, ch, GridColumns, GridRows), cw, ch,
         [&](double x, double y) { return AContour.IsPointInside(x, y); }, AMaterialIndex);
}

void TDoorParamsCuttingDoor::ApplyMaterial(const std::vector<T2DPoint> &AField, uint8_t AMaterialIndex)
{
    const double w = FOwner ? FOwner->Width() : DefaultDoorWidth;
    const double h = FOwner ? FOwner->Height() : DefaultDoorHeight;
    const double cw = w * RowSpan() / GridColumns;
    const double ch = h / GridRows;
    // Fields that share a side paint disjoint cells here, so the order in which neighbours are
    // painted doesn't matter.
    Fill(FGrid, CellsOfField(AField, cw, ch, GridColumns, GridRows), cw, ch,
         [&](double x, double y) { return InsideField(AField, x, y); }, AMaterialIndex);
}

bool TDoorParamsCuttingDoor::ContainMaterial(uint8_t AMaterialIndex) const
{
    return std::find(FGrid.begin(), FGrid.end(), AMaterialIndex) != FGrid.end();
}

// Deleting index 1 turns the cells 0, 1, 2, 255 into 0, 255, 1, 255. Only this layout is changed,
// so every layout of the design needs the call when a material leaves the list.
void TDoorParamsCuttingDoor::DeleteMaterial(uint8_t AMaterialIndex)
{
    for (uint8_t &v : FGrid)
        if (v == AMaterialIndex)
            v = NoCuttingMaterial;
        else if (v > AMaterialIndex && v != NoCuttingMaterial)
            --v;
}

uint8_t TDoorParamsCuttingDoor::GetContourMaterial(const T2DElemList &AContour, double ADoorWidth,
                                                   double ADoorHeight) const
{
    // The given width is spread over all 50 columns as it stands. Unlike in ApplyMaterial, RowSpan
    // plays no part, so the field and the width must describe the same extent.
    const double cw = ADoorWidth / GridColumns;
    const double ch = ADoorHeight / GridRows;
    return MajorityOf(FGrid, CellsOfContour(AContour, cw, ch, GridColumns, GridRows), cw, ch,
                      [&](double x, double y) { return AContour.IsPointInside(x, y); });
}

uint8_t TDoorParamsCuttingDoor::GetContourMaterial(const std::vector<T2DPoint> &AField, double ADoorWidth,
                                                   double ADoorHeight) const
{
    const double cw = ADoorWidth / GridColumns;
    const double ch = ADoorHeight / GridRows;
    // This uses the same centre test as painting, so a field painted through its corners and asked
    // for at the same proportions finds the cells it filled.
    return MajorityOf(FGrid, CellsOfField(AField, cw, ch, GridColumns, GridRows), cw, ch,
                      [&](double x, double y) { return InsideField(AField, x, y); });
}

void TDoorParamsCuttingDoor::ReflectMaterialsHoriz()
{
    // Whole columns change places, 0 with 49 up to 24 with 25. Stopping at half the columns
    // matters, since going on would swap them back. The cuts aren't reflected.
    for (int c = 0; c < GridColumns / 2; ++c)
        std::swap_ranges(FGrid.begin() + c * GridRows, FGrid.begin() + (c + 1) * GridRows,
                         FGrid.begin() + (GridColumns - 1 - c) * GridRows);
}

void TDoorParamsCuttingDoor::ReflectMaterialsVert()
{
    // Rows are contiguous within a column, so reversing each column swaps row 0 with row 99. The
    // cuts stay as they are here too.
    for (int c = 0; c < GridColumns; ++c)
        std::reverse(FGrid.begin() + c * GridRows, FGrid.begin() + (c + 1) * GridRows);
}

void TDoorParamsCuttingDoor::BuildToContour(T2DElemList &AContour, double AWidth, double AHeight, bool AMirror) const
{
    AContour.Clear();
    // A coordinate as a length from the door's left (bottom) edge.
    const auto length = [](double v, bool inMM, TDoorParamsCuttingDoorCutOrient orient, double size) {
        // The scaling comes before the turn to the far edge, so both units behave alike. On a door
        // 800 wide, 0.25 from the end gives 800 - 200 = 600, and so does 200 in millimetres from
        // the end.
        if (!inMM)
            v *= size;
        return orient == coEnd ? size - v : v;
    };
    for (const auto &c : FCuts) {
        T2DLine *l = AContour.AddLine(length(c->X1, c->X1_InMM, c->X1_Orient, AWidth),
                                      length(c->Y1, c->Y1_InMM, c->Y1_Orient, AHeight),
                                      length(c->X2, c->X2_InMM, c->X2_Orient, AWidth),
                                      length(c->Y2, c->Y2_InMM, c->Y2_Orient, AHeight));
        // Mirroring works on finished lengths, after the orientation has been resolved. A point at
        // 600 on a door 800 wide moves to 200.
        if (AMirror) {
            l->Pos1.x = AWidth - l->Pos1.x;
            l->Pos2.x = AWidth - l->Pos2.x;
        }
        // The line only borrows the cut, which FCuts goes on owning. A contour must be rebuilt
        // after cuts are removed or reloaded, or its Data would dangle.
        l->Data = c.get();
    }
}

// --- TDoorParamsCuttingDoors ----------------------------------------------------

TDoorParamsCuttingDoors::TDoorParamsCuttingDoors()
    : FDoorAll(std::make_unique<TDoorParamsCuttingDoor>(this)), FBlank(std::make_unique<TDoorParamsCuttingDoor>(this))
{
}

TDoorParamsCuttingDoors::~TDoorParamsCuttingDoors() = default;

// Layouts that remain keep their address, since the vector holds pointers to them. Pointers to
// layouts cut off at the end become invalid.
void TDoorParamsCuttingDoors::SetSize(int AValue)
{
    if (AValue < 0)
        AValue = 0;
    if (AValue > MaxSize)
        throw ERangeError(SysConst::SRangeError);
    FItems.reserve(size_t(AValue));
    while (Size() < AValue) {
        auto d = std::make_unique<TDoorParamsCuttingDoor>(this);
        d->SetDefaults();
        FItems.push_back(std::move(d));
    }
    // The loop above has already grown the list, so this only ever shortens it. Growing by resize
    // alone would add null pointers.
    FItems.resize(size_t(AValue));
}

double TDoorParamsCuttingDoors::Width() const
{
    // The getter writes the default into the mutable field, so the replacement lasts. SaveTo
    // writes the field itself, and so stores the default only if the getter ran before it.
    if (std::abs(FWidth) < SizeAccuracy)
        FWidth = DefaultDoorWidth;
    return FWidth;
}

double TDoorParamsCuttingDoors::Height() const
{
    if (std::abs(FHeight) < SizeAccuracy)
        FHeight = DefaultDoorHeight;
    return FHeight;
}

TDoorParamsCuttingDoor *TDoorParamsCuttingDoors::GetDoor(int AIndex) const
{
    if (AIndex < 0)
        return FDoorAll.get();
    if (FItems.empty())
        return FBlank.get();
    // With three layouts, index 7 gives layout 2.
    return FItems[size_t(std::min(AIndex, Size() - 1))].get();
}

// The stored layout is returned unturned, and the caller has to apply the mirroring, for instance
// through the AMirror argument of BuildToContour.
TDoorParamsCuttingDoor *TDoorParamsCuttingDoors::DoorLayout(int ADoorIndex, bool AMirrorMissingDoors,
                                                            bool *AMirrored) const
{
    bool mirrored = false;
    TDoorParamsCuttingDoor *layout;
    if (ADoorIndex < 0 || FItems.empty())
        layout = GetDoor(ADoorIndex);
    else {
        const int n = Size();
        int i = ADoorIndex % n;
        // With three layouts the doors use 0 1 2, then 2 1 0 mirrored, then 0 1 2 again. Door 3
        // has 3 / 3 = 1, which is odd, so its index 0 becomes 3 - 0 - 1 = 2.
        if (AMirrorMissingDoors && (ADoorIndex / n) % 2 == 1) {
            i = n - i - 1;
            mirrored = true;
        }
        layout = GetDoor(i);
    }
    if (AMirrored)
        *AMirrored = mirrored;
    return layout;
}

void TDoorParamsCuttingDoors::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("Count", Size());
    Node->WriteFloat("Width", FWidth);
    Node->WriteFloat("Height", FHeight);
    FDoorAll->SaveTo(Node->NodeNew("DoorAll"));
    TXBSNode *items = Node->NodeNew("Items");
    for (int i = 0; i < Size(); ++i)
        FItems[size_t(i)]->SaveTo(items->NodeNew(ItemName(i)));
}

void TDoorParamsCuttingDoors::LoadFrom(TXBSNode *Node)
{
    const int count = Node ? Node->ReadInteger("Count", 3) : 3;
    // The count is checked before anything is changed, so a damaged one leaves the present layouts
    // untouched.
    if (count < 0 || count > MaxSize)
        throw EReadError(TranslateFormat("Недопустимое число дверей раскроя: %d", count));
    // The size must be set before DoorAll is loaded, because an older contour in the shared layout
    // is divided by the number of doors.
    SetSize(count);
    FWidth = Node ? StoredSize(Node->ReadFloat("Width", DefaultDoorWidth), DefaultDoorWidth) : DefaultDoorWidth;
    FHeight = Node ? StoredSize(Node->ReadFloat("Height", DefaultDoorHeight), DefaultDoorHeight) : DefaultDoorHeight;
    FDoorAll->LoadFrom(Node ? Node->FindNode("DoorAll") : nullptr);
    TXBSNode *items = Node ? Node->FindNode("Items") : nullptr;
    for (int i = 0; i < Size(); ++i)
        FItems[size_t(i)]->LoadFrom(items ? items->FindNode(ItemName(i)) : nullptr);
}

// --- TDoorParamsCuttingMaterials ------------------------------------------------

TDoorParamsCuttingMaterials::TDoorParamsCuttingMaterials() : FDefaultMaterial(std::make_unique<TDoorMaterialCustom>())
{
    FDefaultMaterial->SetDefaults();
    FDefaultMaterial->SetMaterialName(QStringLiteral("DefaultMaterial"));
}

TDoorParamsCuttingMaterials::~TDoorParamsCuttingMaterials() = default;

TDoorMaterialCustom *TDoorParamsCuttingMaterials::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

// The materials after it move down one, while the grids aren't touched here. Each layout's
// DeleteMaterial must be called with the same index to keep the cells on their materials.
void TDoorParamsCuttingMaterials::Delete(int Index)
{
    // Called only for its range check. Erasing at a bad position would be undefined.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

// The list owns the result, and the pointer survives later additions because only the owning
// pointers move. Names aren't compared, so a duplicate is appended like any other.
TDoorMaterialCustom *TDoorParamsCuttingMaterials::AddMaterial(const IFurnMaterial *Mt)
{
    auto m = std::make_unique<TDoorMaterialCustom>();
    m->AssignMat(Mt);
    GrainAlongLinear(*m);
    FItems.push_back(std::move(m));
    return FItems.back().get();
}

bool TDoorParamsCuttingMaterials::ContainMaterial(const IFurnMaterial *Mt) const
{
    return Mt && GetMaterialIndex(Mt->Name()) >= 0;
}

int TDoorParamsCuttingMaterials::GetMaterialIndex(const QString &AMaterialName) const
{
    // With equal names the lowest index wins. The comparison is case-sensitive.
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->MaterialName() == AMaterialName)
            return i;
    return -1;
}

void TDoorParamsCuttingMaterials::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("Count", Count());
    for (int i = 0; i < Count(); ++i)
        FItems[size_t(i)]->SaveTo(Node->NodeNew(ItemName(i)));
}

void TDoorParamsCuttingMaterials::LoadFrom(TXBSNode *Node)
{
    const int count = Node ? Node->ReadInteger("Count") : 0;
    // Each stored material is a child of its own; a count beyond the children
    // is damage (a missing child reads as an empty one, but there is no room
    // for more materials than nodes), and so is a negative one.
    if (count < 0 || count > (Node ? Node->Count() : 0))
        throw EReadError(TranslateFormat("Недопустимое число материалов раскроя: %d", count));
    // Clearing comes after the count check, so a refused node leaves the old list in place.
    Clear();
    for (int i = 0; i < count; ++i) {
        auto m = std::make_unique<TDoorMaterialCustom>();
        m->LoadFrom(Node->FindNode(ItemName(i)));
        // The grain is settled after loading because it depends on the width and direction just
        // read.
        GrainAlongLinear(*m);
        FItems.push_back(std::move(m));
    }
}

// --- TDoorParamsCutting ---------------------------------------------------------

TDoorParamsCutting::TDoorParamsCutting()
    : FDoors(std::make_unique<TDoorParamsCuttingDoors>()), FMaterials(std::make_unique<TDoorParamsCuttingMaterials>())
{
    // The tag must be the one RegisterDoorCuttingKind registers, as the factory and the builder
    // are both found by it.
    SetTypeParams(dptDoorCutting);
}

TDoorParamsCutting::~TDoorParamsCutting() = default;

void TDoorParamsCutting::SetDefaults()
{
    TDoorParamsCustom::SetDefaults();
    SetName(TranslateText("Новая произвольная расстекловка"));
}

// AFrom is a running maximum, which lets a caller chain several layouts. With thicknesses 4, 10
// and 16 and a grid using only the first two, a start of 0 gives 10. Cells whose index is beyond
// the list are ignored.
double TDoorParamsCutting::MaxThickness(const TDoorParamsCuttingDoor &ALayout, double AFrom) const
{
    // Stopping below NoCuttingMaterial keeps empty cells from being taken for a material at index
    // 255, and keeps the cast to a byte from wrapping.
    for (int k = 0; k < FMaterials->Count() && k < TDoorParamsCuttingDoor::NoCuttingMaterial; ++k)
        if (ALayout.ContainMaterial(static_cast<uint8_t>(k)))
            AFrom = std::max(AFrom, FMaterials->Items(k)->Thickness());
    return AFrom;
}

double TDoorParamsCutting::GetPreviewDepth() const
{
    double depth = 0;
    for (int i = 0; i < FDoors->Size(); ++i)
        depth = MaxThickness(*FDoors->GetDoor(i), depth);
    return depth;
}

double TDoorParamsCutting::GetDepthDoor(int ADoorIndex, bool AMirrorMissingDoors) const
{
    // Mirroring matters only for which layout is picked, since turning a grid over doesn't change
    // the materials it uses.
    return MaxThickness(*FDoors->DoorLayout(ADoorIndex, AMirrorMissingDoors), 0);
}

void TDoorParamsCutting::SaveTo(TXBSNode *Node) const
{
    TDoorParamsCustom::SaveTo(Node);
    FDoors->SaveTo(Node->NodeNew("Doors"));
    FMaterials->SaveTo(Node->NodeNew("Materials"));
}

void TDoorParamsCutting::LoadFrom(TXBSNode *Node)
{
    TDoorParamsCustom::LoadFrom(Node);
    FDoors->LoadFrom(Node ? Node->FindNode("Doors") : nullptr);
    FMaterials->LoadFrom(Node ? Node->FindNode("Materials") : nullptr);
}

void RegisterDoorCuttingKind()
{
    // The factory makes a new design on each call, and the caller owns it.
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCutting,
                                  []() -> std::unique_ptr<TDrParamsCustom> { return std::make_unique<TDoorParamsCutting>(); });
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptDoorCutting, TFurnDoorCutting::Create);
}
