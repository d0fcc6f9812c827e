/*
 * Gives each fastener kind its table editor and picks the editor that fits a group's kind. Most
 * editors here are just a list of columns plus a few options set in the constructor, while the
 * base dialog does the showing and storing. The corner bracket differs: its two cells hold whole
 * hole groups, which travel between fastener and table inside QVariants and are edited in a nested
 * window. EditParamFastGroup ties it together, asking CreateParamFastEditor for a form and running
 * it on the group.
 */
#include "tools/FormParamFastEditors.h"

#include "core/Localization.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"

#include <functional>
#include <memory>

// Lets a cell's QVariant carry a hole group. Copying such a variant shares the group and does not
// duplicate it.
Q_DECLARE_METATYPE(std::shared_ptr<TParamFastGroup>)

namespace {

// The two hinge kinds share their columns.
void AddHingeColumns(TFormParamFastEditor &, const std::function<TFastParamColumn &(const char *, int)> &Add)
{
    Add("D", 1);
    Add("H", 2);
    Add("Y", 1);
    Add("D1", 1);
    Add("H1", 2);
    // Kind 0 adds no zero or through-hole rule, so the minus is allowed separately. The returned
    // reference is used at once and not kept, because the columns live in a std::vector whose
    // growth moves its elements.
    Add("Y1", 0).Negative = true;
    Add("A1", 1);
    Add("D2", 1);
    Add("H2", 2);
    Add("A2", 1);
    Add("X1", 1);
    Add("X2", 1);
    Add("X3", 1);
    Add("D3", 1);
    Add("H3", 2);
}

} // namespace

// Body runs after the base constructor, so what it sets replaces the base's defaults, such as the
// column width of 64. An empty Body keeps them.
#define TV_CONSTRUCTOR(Name, Type, Body)                                                                               \
    Name::Name() { Body }                                                                                              \
    TParamFastType Name::PictureType() const { return Type; }

TV_CONSTRUCTOR(TScrewParamEditor, pftScrew, )
void TScrewParamEditor::AddColumns()
{
    // The first string is the caption the user sees, the second the fastener's property. They may
    // differ in more than case: the mini-fix editor shows "X" for x2 and "A" for A1.
    AddColumn("D1", "d1");
    AddColumn("D2", "d2", 1);
    AddColumn("H", "h");
}

TV_CONSTRUCTOR(TMiniFixParamEditor, pftMiniFix, )
void TMiniFixParamEditor::AddColumns()
{
    AddColumn("X", "x2");
    AddColumn("D", "D", 1);
    AddColumn("H", "H", 1);
    AddColumn("Y", "Y");
    AddColumn("D1", "D1", 1);
    AddColumn("H1", "H1", 2);
    AddColumn("D2", "D2", 1);
    AddColumn("H2", "H2", 2);
    AddColumn("A", "A1").Negative = true;
}

TV_CONSTRUCTOR(TPinParamEditor, pftPin, )
void TPinParamEditor::AddColumns()
{
    AddColumn("D", "d");
    AddColumn("H", "h");
    // These hints only tell the user what a zero means; the zero itself stays in the cell. For H =
    // 30 they announce H1 = 10 and H2 = 20.
    AddColumn("H1", "h1").Hint = TranslateText("Если H1 = 0, то берется H1 = H/3");
    AddColumn("H2", "h2").Hint = TranslateText("Если H2 = 0, то берется H2 = 2*H/3");
    AddColumn("Y", "y").Hint = TranslateText("Если Y = 0, то шкант ставится посередине");
}

TV_CONSTRUCTOR(THingeParamEditor, pftHinge, FDefaultColumnWidth = 40;)
void THingeParamEditor::AddColumns()
{
    // AddColumn is protected, so the shared free function reaches it through this lambda. Caption
    // and property are the same string here.
    AddHingeColumns(*this, [this](const char *C, int K) -> TFastParamColumn & { return AddColumn(C, C, K); });
}

TV_CONSTRUCTOR(THinge180ParamEditor, pftHinge180, FDefaultColumnWidth = 40;)
void THinge180ParamEditor::AddColumns()
{
    AddHingeColumns(*this, [this](const char *C, int K) -> TFastParamColumn & { return AddColumn(C, C, K); });
}

TV_CONSTRUCTOR(TShelfPinParamEditor, pftShelfPin, )
void TShelfPinParamEditor::AddColumns()
{
    AddColumn("D", "d");
    AddColumn("H", "h", 2);
    AddColumn("Y", "y").Negative = true;
}

TV_CONSTRUCTOR(THoleEditor, pftHole, FNameColumnCanBeEmpty = true;)
void THoleEditor::AddColumns()
{
    AddColumn("D", "d");
}

TV_CONSTRUCTOR(TBlindHoleEditor, pftBlindHole, FNameColumnCanBeEmpty = true;)
void TBlindHoleEditor::AddColumns()
{
    AddColumn("D", "d");
    AddColumn("H", "h");
}

TV_CONSTRUCTOR(TDblMiniFixParamEditor, pftDblMiniFix, )
void TDblMiniFixParamEditor::AddColumns()
{
    AddColumn("H", "H").Hint = TranslateText("При H = 0 сверлится только сквозное отверстие в средней панели");
    AddColumn("D", "D", 1);
    AddColumn("H2", "H2").Hint = TranslateText("При H2 = 0 эксцентрик ставится симметрично");
    AddColumn("Y", "Y");
    AddColumn("X", "x").Hint = TranslateText("При x = 0 эксцентрик ставится симметрично");
    AddColumn("D1", "D1", 1);
    AddColumn("H1", "H1", 1);
    AddColumn("A", "A");
}

TV_CONSTRUCTOR(TKnobHandleEditor, pftKnobHandle, )
void TKnobHandleEditor::AddColumns()
{
    AddColumn("D", "d");
    AddColumn("D1", "d1");
}

TV_CONSTRUCTOR(TCabinetHandleEditor, pftCabHandle, )
void TCabinetHandleEditor::AddColumns()
{
    AddColumn("D", "d");
    AddColumn("D1", "d1");
    AddColumn("A", "l");
}

// With the name column hidden, NameRequired() is false and nameless rows can be stored. The resize
// changes the height alone.
TV_CONSTRUCTOR(TLCornerHolesEditor, pftHole, FShowPanel = false; FHideNameColumn = true; resize(width(), 250);)
void TLCornerHolesEditor::AddColumns()
{
    AddColumn("x", "x").Negative = true;
    AddColumn("y", "y").Negative = true;
    AddColumn("d", "d");
    AddColumn("h", "h", 2);
}

#undef TV_CONSTRUCTOR

// ---------------------------------------------------------------------------

TLCornerParamEditor::TLCornerParamEditor() = default;

void TLCornerParamEditor::AddColumns()
{
    // Without a property name a column gets its own editor. The order matters: the cell methods
    // below take index 0 as the first face and any other as the second.
    AddColumn(TranslateText("Отверстия первой пласти"));
    AddColumn(TranslateText("Отверстия второй пласти"));
}

void TLCornerParamEditor::GetCustomCell(const TParamFastener *Fastener, int Index, QVariant &Obj, QString &Text)
{
    // Set before the cast, so the cell has its caption even when there is no corner fastener to
    // read.
    Text = TranslateText("Изменить...");
    const auto *corner = dynamic_cast<const TLCornerFastener *>(Fastener);
    if (!corner)
        return;
    // The cell gets its own copy, so later edits do not reach the fastener until SetCustomCell.
    auto holes = std::make_shared<TParamFastGroup>(pftHole);
    holes->Assign(Index == 0 ? corner->Plane1Holes() : corner->Plane2Holes());
    Obj = QVariant::fromValue(holes);
}

bool TLCornerParamEditor::EditCustomCell(int, QVariant &Obj)
{
    auto holes = Obj.value<std::shared_ptr<TParamFastGroup>>();
    // A copy: Cancel leaves the cell's group as it was.
    auto edited = std::make_shared<TParamFastGroup>(pftHole);
    // A cell that holds no group yet yields a null pointer, and editing then starts from an empty
    // group.
    if (holes)
        edited->Assign(*holes);
    if (!EditGroup<TLCornerHolesEditor>(*edited))
        return false;
    // The cell receives a new pointer; the old group, which other variants may share, stays
    // unchanged.
    Obj = QVariant::fromValue(edited);
    return true;
}

void TLCornerParamEditor::SetCustomCell(int Index, const QVariant &Obj, TParamFastener *Fastener)
{
    auto *corner = dynamic_cast<TLCornerFastener *>(Fastener);
    const auto holes = Obj.value<std::shared_ptr<TParamFastGroup>>();
    // A cell without a group leaves the fastener's holes as they are.
    if (corner && holes)
        (Index == 0 ? corner->Plane1Holes() : corner->Plane2Holes()).Assign(*holes);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TFormParamFastEditor> CreateParamFastEditor(TParamFastType Type)
{
    // TLCornerHolesEditor is absent because pftHole already means THoleEditor; it is opened from
    // the corner bracket's cells instead.
    switch (Type) {
    case pftScrew: return std::make_unique<TScrewParamEditor>();
    case pftMiniFix: return std::make_unique<TMiniFixParamEditor>();
    case pftPin: return std::make_unique<TPinParamEditor>();
    case pftHinge: return std::make_unique<THingeParamEditor>();
    case pftHole: return std::make_unique<THoleEditor>();
    case pftBlindHole: return std::make_unique<TBlindHoleEditor>();
    case pftLCorner: return std::make_unique<TLCornerParamEditor>();
    case pftShelfPin: return std::make_unique<TShelfPinParamEditor>();
    case pftDblMiniFix: return std::make_unique<TDblMiniFixParamEditor>();
    case pftKnobHandle: return std::make_unique<TKnobHandleEditor>();
    case pftCabHandle: return std::make_unique<TCabinetHandleEditor>();
    case pftHinge180: return std::make_unique<THinge180ParamEditor>();
    default: return nullptr;
    }
}

bool EditParamFastGroup(TParamFastGroup &Group)
{
    std::unique_ptr<TFormParamFastEditor> form = CreateParamFastEditor(Group.Type());
    // A null form ends the expression with false before Execute is reached.
    return form && form->Execute(Group);
}
