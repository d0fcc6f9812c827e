/*
 * Builds the starter files from tables and literals in the code, and copies finished files to the
 * user's folders. Writing goes in order of dependence: grooves, then fittings and fasteners, then
 * the door library, whose designs refer to objects of the two databases still in memory.
 * Installing is a separate path that shares only the file names with the writing: it takes a
 * source folder and the target folders and treats each file on its own, so one that fails does not
 * stop the rest.
 */
#include "app/StarterCatalogue.h"

#include "core/CutParameters.h"
#include "core/MaterialDB.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsRailOpen.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurn.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "doors/ParamFurnSupports.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// The literals here hold Cyrillic text, so they are decoded as UTF-8 explicitly; this source must
// stay saved in that encoding.
QString U(const char *Text)
{
    return QString::fromUtf8(Text);
}

// --- grooves and pockets -------------------------------------------------------

void WriteCutEdge(const QString &FileName)
{
    struct TCut
    {
        TCutType Type;
        const char *Name;
        const char *Sign;
        double Width, Depth, Offset;
    };
    // Widths and depths in mm; the offset is the distance from the face.
    static const TCut cuts[] = {
        {ctRectangle, "Паз под ДВП 4×8", "П4", 4, 8, 10},
        {ctRectangle, "Паз под стекло 4 мм", "С4", 4.5, 10, 6},
        {ctRectangle, "Паз под направляющую 10×8", "Н10", 10, 8, 0},
        {ctRectangle, "Паз под профиль 3×10", "П3", 3, 10, 8},
        {ctQuarter, "Четверть 8×8", "Ч8", 8, 8, 0},
        {ctQuarter, "Четверть 10×10", "Ч10", 10, 10, 0},
        {ctPocket, "Выемка под чашку петли 35", "В35", 35, 12, 0},
        {ctPocket, "Выемка под ручку 40×20", "В40", 40, 10, 0},
    };
    TCutEdgeDocument doc;
    for (const TCut &c : cuts) {
        // The cast is unchecked: it relies on the collection of this document creating TCutParams
        // items.
        auto *cut = static_cast<TCutParams *>(doc.Cuts()->AddNew());
        cut->FCutType = c.Type;
        cut->FName = U(c.Name);
        cut->FSign = U(c.Sign);
        cut->FWidth = c.Width;
        cut->FDepth = c.Depth;
        cut->FOffset = c.Offset;
    }
    doc.SaveToFile(FileName);
}

// --- fittings --------------------------------------------------------------------

using F = TParamFurnCustom;

// The combined material text: name, CR, article.
QString Named(const char *Name, const char *Article)
{
    return JoinMaterialName(U(Name), U(Article));
}

// One row for each frame profile. The order of rows matters beyond this table: FillFittings adds
// the profiles in this order, and FillLibrary pairs row i with the i-th end profile of the
// database. A row moved here moves in both places, but an end profile added to the database before
// these would shift the pairing.
struct TProfileSize
{
    // The place in the frame door that the profile takes. Only FillLibrary reads it; it is not
    // written into the fitting.
    TDoorParamsCombo::TProfileSlot Slot;
    const char *Name;
    const char *Article;
    double X1, X2, Y1, Y2, T;
};

// The frame profiles: vertical, top and bottom, for 10 mm fillings (chipboard
// and mirror on a backing) and for 4 mm ones (glass, mirror). 18 deep, so
// that a door stands within the 20 of its rail's plane.
const TProfileSize kProfiles[] = {
    {TDoorParamsCombo::psHighVert, "Профиль вертикальный 10", "ПВ-10", 50, 8, 18, 4, 10},
    {TDoorParamsCombo::psHighTop, "Профиль горизонтальный верхний 10", "ПГВ-10", 40, 8, 18, 4, 10},
    {TDoorParamsCombo::psHighBottom, "Профиль горизонтальный нижний 10", "ПГН-10", 60, 8, 18, 4, 10},
    {TDoorParamsCombo::psLowVert, "Профиль вертикальный 4", "ПВ-4", 50, 8, 18, 7, 4},
    {TDoorParamsCombo::psLowTop, "Профиль горизонтальный верхний 4", "ПГВ-4", 40, 8, 18, 7, 4},
    {TDoorParamsCombo::psLowBottom, "Профиль горизонтальный нижний 4", "ПГН-4", 60, 8, 18, 7, 4},
};

// The fittings of the database, each kind the door pages choose from.
void FillFittings(TParamFurnDB &DB)
{
    // Each cast in this function must match the code given to AddNew, because static_cast does not
    // check the kind at run time.
    for (const TProfileSize &s : kProfiles) {
        auto *p = static_cast<TParamFurnProfileEnd *>(DB.AddNew(F::pftProfileEnd));
        p->SetMaterial(Named(s.Name, s.Article));
        p->SetX1(s.X1);
        p->SetX2(s.X2);
        p->SetY1(s.Y1);
        p->SetY2(s.Y2);
        p->SetT(s.T);
    }
    auto *separator = static_cast<TParamFurnProfileSeparator *>(DB.AddNew(F::pftProfileSeparator));
    separator->SetMaterial(Named("Профиль разделительный", "ПР-24"));
    separator->SetX1(24);
    separator->SetX2(8);
    separator->SetY1(18);
    separator->SetT(10);

    // The top rail's runners face down, the bottom one's up.
    for (const auto &[code, name, article, top] :
         {std::tuple{F::pftRailTop, "Направляющая верхняя", "НВ-10", false},
          std::tuple{F::pftRailBottom, "Направляющая нижняя", "НН-10", true}}) {
        auto *rail = static_cast<TParamFurnRail *>(DB.AddNew(code));
        rail->SetMaterial(Named(name, article));
        rail->Setb(10);
        rail->Seth(8);
        rail->SetTop(top);
    }
    // A block for each rail, for inner and outer doors and either side.
    auto *roller = static_cast<TParamFurnRollerBlock *>(DB.AddNew(F::pftRollerBlockBottom));
    roller->SetMaterial(Named("Ролик нижний", "РН-40"));
    roller->SetL(40);
    roller->SetB(20);
    roller->SetH(15);
    roller->SetX1(10);
    auto *guide = static_cast<TParamFurnRollerBlock *>(DB.AddNew(F::pftRollerBlockTop));
    guide->SetMaterial(Named("Ролик верхний", "РВ-30"));
    guide->SetL(30);
    guide->SetB(12);
    guide->SetH(15);
    guide->SetX1(10);
    // Only the material is set for these two; their other values stay as AddNew left them.
    DB.AddNew(F::pftPozitioner)->SetMaterial(Named("Позиционер", "ПЗ-1"));
    DB.AddNew(F::pftStop)->SetMaterial(Named("Стопор", "СТ-1"));

    auto *bracket = static_cast<TParamFurnHandleBracket *>(DB.AddNew(F::pftHandleBracket));
    bracket->SetMaterial(Named("Ручка-скоба 128", "РС-128"));
    bracket->L = 128;
    bracket->D = 10;
    bracket->D1 = 4;
    auto *button = static_cast<TParamFurnHandleButton *>(DB.AddNew(F::pftHandleButton));
    button->SetMaterial(Named("Ручка-кнопка 30", "РК-30"));
    button->D = 30;
    button->D1 = 4;
}

// --- fasteners -------------------------------------------------------------------

// The default group of the kind (the defaults hold one of each used here).
TParamFastGroup *GroupOf(TParamFastDB &DB, TParamFastType Type, const char *Name)
{
    // The first group of the type wins, and Name is used only when there is none. A group found
    // among the defaults therefore keeps its own name.
    for (int i = 0; i < DB.Count(); ++i)
        if (DB[i]->Type() == Type)
            return DB[i];
    return DB.AddGroup(Type, U(Name));
}

// A cup hinge of 35 mm with its two screw holes 45 apart, 9.5 behind the cup.
void SetHingeSizes(THingeFastener &Hinge)
{
    Hinge.SetName(U("Петля накладная 110°"));
    Hinge.D = 35;
    Hinge.H = 12;
    Hinge.Y = 22.5;
    Hinge.D1 = 8;
    Hinge.H1 = 10;
    Hinge.Y1 = 9.5;
    Hinge.A1 = 45;
}

void FillFasteners(TParamFastDB &DB)
{
    // Loaded first, so that GroupOf finds the default groups and puts the new fasteners into them
    // instead of adding groups of its own.
    DB.LoadDefaults();
    auto *hinge = static_cast<THingeFastener *>(GroupOf(DB, pftHinge, "Петли")->AddNew());
    SetHingeSizes(*hinge);
    auto *knob = static_cast<TKnobHandle *>(GroupOf(DB, pftKnobHandle, "Ручки-кнопки")->AddNew());
    knob->SetName(U("Ручка-кнопка 30"));
    knob->d = 4;
    knob->d1 = 4;
    // The same handle as the bracket in FillFittings, 128 long with 4 mm holes, but entered
    // separately: a size changed in one place does not reach the other.
    auto *handle = static_cast<TCabinetHandle *>(GroupOf(DB, pftCabHandle, "Ручки-скобы")->AddNew());
    handle->SetName(U("Ручка-скоба 128"));
    handle->d = 4;
    handle->d1 = 4;
    handle->h = 25;
    handle->l = 128;
}

// --- the sample door library ------------------------------------------------------

const TParamFurnCustom *FindFitting(const TParamFurnDB &DB, int Code, int Nth = 0)
{
    // Nth counts matches from 0 and is lowered only when the code fits, as && skips the second
    // test otherwise. With Nth = 2 the first two matches compare 2 and 1 with 0 and pass by, and
    // the third is returned. Fewer matches than asked for give null.
    for (int i = 0; i < DB.Count(); ++i)
        if (DB[i]->FurnType() == Code && Nth-- == 0)
            return DB[i];
    return nullptr;
}

// Fittings and Fasteners must be filled before this call, as the designs look up their parts in
// them.
void FillLibrary(TDoorsLibrary &Library, const TParamFurnDB &Fittings, const TParamFastDB &Fasteners)
{
    // A plain white chipboard door.
    auto *panels = Library.NewItem<TDoorParamsPanels>();
    panels->SetName(U("Фасад ДСП белый 16"));
    panels->Material()->SetMaterialName(U("ДСП белый"));
    panels->Material()->SetThickness(16);

    // A frame door of the profiles of the database, a separator between its
    // fields.
    auto *frame = Library.NewItem<TDoorParamsCombo>();
    frame->SetName(U("Рамочная дверь"));
    // The index serves twice: row 3 names the slot psLowVert, and the end profile number 3 in the
    // database is the one made from that same row. The table needs at least psProfileCount rows.
    for (int i = 0; i < TDoorParamsCombo::psProfileCount; ++i)
        frame->SetProfile(kProfiles[i].Slot, FindFitting(Fittings, F::pftProfileEnd, i));
    frame->CuttingParams()->SetProfile_Separator(FindFitting(Fittings, F::pftProfileSeparator));

    // Two doors, each a mirror above a chipboard field, cut across the middle.
    auto *cutting = Library.NewItem<TDoorParamsCutting>();
    cutting->SetName(U("Зеркало и ДСП"));
    cutting->Doors()->SetSize(2);
    // The order of adding gives the indexes used by SetMaterial below: the mirror is 0, the
    // chipboard 1.
    TTempFurnMaterial mirror(U("Зеркало"), 4, 0), chipboard(U("ДСП белый"), 10, 0);
    cutting->Materials()->AddMaterial(&mirror);
    cutting->Materials()->AddMaterial(&chipboard);
    for (int i = 0; i < 2; ++i) {
        TDoorParamsCuttingDoor *d = cutting->Doors()->GetDoor(i);
        // Both points have Y 500, so the cut runs level and divides the door into an upper and a
        // lower field.
        d->AddCutLine(T2DPoint{0, 500}, T2DPoint{500, 500});
        // The whole grid is filled, not just one cell for each field. Rows in the first half get
        // 1, the chipboard, and the others 0, the mirror; with 4 rows, 0 and 1 would be chipboard,
        // 2 and 3 mirror.
        for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
            for (int row = 0; row < TDoorParamsCuttingDoor::GridRows; ++row)
                d->SetMaterial(c, row, row < TDoorParamsCuttingDoor::GridRows / 2 ? 1 : 0);
    }

    // A pair of doors on cup hinges.
    auto *hinged = Library.NewItem<TRailParamsOpen>();
    hinged->SetName(U("Распашные двери"));
    hinged->DoubleDoors = true;
    // The Count test guards the index 0. There is no break, so with several filled hinge groups
    // the last one decides; with none, SetHinge is not called.
    for (int g = 0; g < Fasteners.Count(); ++g)
        if (Fasteners[g]->Type() == pftHinge && Fasteners[g]->Count() > 0)
            hinged->SetHinge((*Fasteners[g])[0]);

    // A wardrobe of four doors in two planes (outer, inner, inner, outer) on
    // bottom rollers, with positioners and stops.
    using S = TRailParamsSlide;
    auto *sliding = Library.NewItem<TRailParamsSlide>();
    sliding->SetName(U("Шкаф-купе на четыре двери"));
    sliding->DoubleRails = true;
    sliding->PerekrytieEqualsProfileHeight = true;
    // The size comes first, since the lines below reach the doors by the indexes 0 to 3.
    sliding->DoorPositions()->SetSize(4);
    const bool outside[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i)
        sliding->DoorPositions()->Items(i)->OutSide = outside[i];
    // The handles named here are at the outer edges of the wardrobe: the left of the first door
    // and the right of the last.
    sliding->DoorPositions()->Items(0)->HandleLeft = true;
    sliding->DoorPositions()->Items(3)->HandleRight = true;
    sliding->SetRailTop(FindFitting(Fittings, F::pftRailTop));
    sliding->SetRailBottom(FindFitting(Fittings, F::pftRailBottom));
    sliding->RailBottomTwo = true;
    sliding->RollerBottomOutside = sliding->RollerBottomInside = true;
    sliding->RollerBottomOutsideEquals = sliding->RollerBottomInsideEquals = true;
    // Both planes get the same roller, in keeping with the Equals flags set above.
    sliding->SetFurn(S::sfRollerBlockBottomOutside, FindFitting(Fittings, F::pftRollerBlockBottom));
    sliding->SetFurn(S::sfRollerBlockBottomInside, FindFitting(Fittings, F::pftRollerBlockBottom));
    sliding->PositionerSetup = true;
    sliding->PositionerOneItem = true;
    sliding->SetPositioner(FindFitting(Fittings, F::pftPozitioner));
    sliding->StopSetup = true;
    sliding->SetStop(FindFitting(Fittings, F::pftStop));
}

} // namespace

// The databases are declared before the library, so they outlive it: its designs are filled and
// saved while the fittings and fasteners they were given still exist.
void WriteStarterCatalogue(const QString &Folder)
{
    const QDir dir(Folder);
    // mkpath also succeeds when the folder is there already, so writing again into the same folder
    // is no error.
    if (!QDir().mkpath(Folder))
        throw EWriteError(QStringLiteral("Cannot create the folder %1").arg(Folder));
    WriteCutEdge(dir.filePath(U(kStarterCutEdge)));

    TParamFurnDB fittings;
    FillFittings(fittings);
    fittings.SaveToFile(dir.filePath(U(kStarterFurniture)));

    TParamFastDB fasteners;
    FillFasteners(fasteners);
    fasteners.SaveToFile(dir.filePath(U(kStarterFasteners)));

    TDoorsLibrary library;
    FillLibrary(library, fittings, fasteners);
    library.SaveToFile(dir.filePath(U(kStarterDoorLibrary)));
}

QString StarterFolder()
{
    // No separator is added, so the program folder has to end with one.
    return ProgramFolder() + QStringLiteral("starter/");
}

TStarterTargets StarterTargetsOfSettings()
{
    TStarterTargets t;
    // The settings folder is the fallback for all three. Each is replaced below only by a path
    // that is not empty, so one unset path does not affect the others.
    t.Settings = t.Fittings = t.DoorLibraries = SettingsFolder();
    if (VtParams) {
        // The groove document lies beside the settings file.
        if (const QString cutEdge = VtParams->CutEdgeFileName(); !cutEdge.isEmpty())
            t.Settings = QFileInfo(cutEdge).path() + QLatin1Char('/');
        if (const QString fast = VtParams->Paths()->FAST.Path(); !fast.isEmpty())
            t.Fittings = fast;
        if (const QString doors = VtParams->Paths()->DOORS.Path(); !doors.isEmpty())
            t.DoorLibraries = doors;
    }
    return t;
}

QStringList InstallStarterCatalogue(const QString &Source, const TStarterTargets &Targets)
{
    const struct
    {
        const char *File;
        // A reference into Targets, not a copy; the table is used only during this call.
        const QString &Folder;
    } files[] = {
        {kStarterCutEdge, Targets.Settings},
        {kStarterFurniture, Targets.Fittings},
        {kStarterFasteners, Targets.Fittings},
        {kStarterDoorLibrary, Targets.DoorLibraries},
    };
    QStringList installed;
    for (const auto &f : files) {
        const QString name = U(f.File);
        const QString from = QDir(Source).filePath(name);
        // An empty folder is skipped because QDir would take it for the current directory and the
        // file would land there.
        if (f.Folder.isEmpty() || !QFileInfo::exists(from))
            continue;
        // exists follows a link and reports false when its target is gone, so the test below also
        // asks for the link itself.
        const QString to = QDir(f.Folder).filePath(name);
        // A link that leads nowhere is the user's too.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            continue;
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        try {
            QDir().mkpath(f.Folder);
            TSafeFileStream out(to);
            out.WriteBuffer(bytes.constData(), bytes.size());
            // An exception in any step before this leaves the loop body through the handler, so a
            // name enters the returned list only after its copy was committed.
            out.Commit();
            installed << to;
        } catch (const Exception &) {
            // Without the file the program works as before.
        }
    }
    return installed;
}
