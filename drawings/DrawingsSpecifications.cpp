/*
 * Turns the cut parts and the model tree into specification tables, then into sheets, text, XLS
 * and DBF files, a .spc file with its GOST sheets, and XML and extended XLS exports. A maker fills
 * two parallel lists of tables, one for display and one for DBF, and appends to the .spc file when
 * the GOST format is on. The run first makes the tables with GOST masked out, turns them into a
 * list of deferred output steps, does the GOST pass, and then runs the steps one by one. The
 * passes steer each other through the active parameter set, whose format bits are changed for a
 * while and restored by scope guards. A cancel is polled between steps and stays set once seen.
 */
#include "drawings/DrawingsSpecifications.h"

#include "core/LibManager.h"
#include "core/DraftModule.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificClasses.h"
#include "drawings/DrawingsSpecificPartnerSoft.h"
#include "drawings/DrawingsSpecificSheet.h"
#include "core/VtReaderWriter.h"
#include "core/XBSFormat.h"
#include "draft2d/model/RWFiles.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ImportedMesh.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <functional>

namespace drawings {

namespace {

// Runs its step when the scope ends, also by an exception.
class TScopeGuard
{
public:
    explicit TScopeGuard(std::function<void()> F) : FStep(std::move(F)) {}
    // A destructor is noexcept by default, so a step that throws here ends the program. Steps
    // should be plain restores and releases.
    ~TScopeGuard()
    {
        if (FStep)
            FStep();
    }
    // A copy would run the step a second time, so a guard is bound to the one scope that declares
    // it.
    TScopeGuard(const TScopeGuard &) = delete;
    TScopeGuard &operator=(const TScopeGuard &) = delete;

private:
    std::function<void()> FStep;
};

// Looks the active set up again at each call, so a maker method sees the format bits and the split
// flag as the running pass has set them. There must be an active set.
TCrDrawingParSpecif &Specif()
{
    return *CreateDrawingsParams().ActiveSet()->Specif;
}

// The material's name up to its first carriage return, trimmed.
QString MaterialTableName(const QString &Material)
{
    const qsizetype cr = Material.indexOf(QChar('\r'));
    return (cr < 0 ? Material : Material.left(cr)).trimmed();
}

// Called once with false and once with true, it divides a list into two parts that do not overlap,
// each in the source order. The rows are shared with From, not copied, so From has to outlive To.
void CopyRows(TSpecifObjList &From, TSpecifObjList &To, bool Facings)
{
    for (int i = 0; i < From.Count(); ++i)
        if ((From[i]->ObjType == otKromka) == Facings)
            To.AddReference(From[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// Tables

void SetSpecifHeader(TSpecificTable &Table, const QString &Order, const QString &Product, const QString &ThirdName,
                     const QString &ThirdValue)
{
    Table.Header.clear();
    Table.AddHeaderLine(TranslateText("Заказ"), Order);
    Table.AddHeaderLine(TranslateText("Изделие"), Product);
    Table.AddHeaderLine(ThirdName, ThirdValue);
}

// The two lists belong to the caller and are filled in place, so they must outlive the maker. The
// article may be null; the titles then get empty values.
TSpecifTablesMaker::TSpecifTablesMaker(TSpecifTables &ADisplay, TSpecifTables &ADBase, const TFurnArticle *AArticle)
    : FDisplay(ADisplay), FDBase(ADBase), FArticle(AArticle)
{
}

// Writes the caption and the three header lines anew. TableName is more than a label:
// SpecificationOutputs builds file and sheet names from it, so it must be set before a copy of the
// table goes into the lists.
void TSpecifTablesMaker::SetTitle(TSpecificTable &Table, const QString &Name) const
{
    Table.Caption.clear();
    Table.AddCaptionLine(TranslateText("Спецификация на") + QChar(' ') + Name);
    SetSpecifHeader(Table, FArticle ? FArticle->OrderName() : QString(), FArticle ? FArticle->Name() : QString(),
                    TranslateText("Артикул изделия"), FArticle ? FArticle->Code() : QString());
    Table.TableName = Name;
}

// The first table of a pass is saved with the append flag off and the following ones with it on,
// so one pass gathers its tables in one .spc file. MakeSpecifications turns the flag off again at
// the start of a pass.
void TSpecifTablesMaker::WriteSpc(TSpecificTable &Table)
{
    TTableSpecifExport::SaveToSPC(Table, SpcFileName, SpcAppend);
    SpcAppend = true;
}

// Goes by material, not by row: a row enters a table when its material name equals that of a
// material marked Specific, and other rows are left out. With the split flag each material gets
// its own tables; without it the list grows over all materials and is emitted once at the end.
void TSpecifTablesMaker::MakePanelTables(TSpecifObjList &Rows, const TMaterials &Materials)
{
    TCrDrawingParSpecif &sp = Specif();
    TSpecifObjList list(false);
    for (int m = 0; m < Materials.Count(); ++m) {
        const TDrawingMaterial *mat = Materials.Items(m);
        if (!mat->Specific)
            continue;
        // The same list serves every material, so it has to be emptied before the next one is
        // gathered. Without the split it must keep growing instead.
        if (sp.IsTableSplitMaterial)
            list.Clear();
        for (int i = Rows.Count() - 1; i >= 0; --i)
            if (Rows[i]->Material == mat->Name)
                list.AddReference(Rows[i]);
        if (sp.IsTableSplitMaterial && list.Count() > 0) {
            list.SortList(sp.SortType);
            EmitPanels(list, MaterialTableName(mat->Name));
        }
    }
    // The list may be empty here, when no row matched. EmitPanels then finds nothing in either of
    // its two rounds and adds no table.
    if (!sp.IsTableSplitMaterial) {
        list.SortList(sp.SortType);
        EmitPanels(list, QString());
    }
}

// Makes up to two tables from one sorted list: first the parts, then the sheet edge facings, which
// project mode leaves out. Each table is filled for display, refilled for DBF and, when GOST is
// on, refilled once more for the .spc file.
void TSpecifTablesMaker::EmitPanels(TSpecifObjList &List, const QString &MaterialName)
{
    TCrDrawingParSpecif &sp = Specif();
    // The flag is tested too because a material name can be empty after trimming. Such a table
    // still counts as split and does not take the general name.
    const bool split = !MaterialName.isEmpty() || sp.IsTableSplitMaterial;
    for (const bool facings : {false, true}) {
        if (facings && ProjectMode)
            break;
        TSpecifObjList rows(false);
        CopyRows(List, rows, facings);
        if (rows.Count() == 0)
            continue;
        QString name;
        if (split)
            name = facings ? TranslateText("листовые облицовки кромок") + QChar(' ') + MaterialName : MaterialName;
        else
            name = TranslateText(facings ? "листовые облицовки" : "панели и профили");
        // One table object is reused for all fills, which is why a copy is pushed into a list
        // before the next fill overwrites it.
        TSpecificTable table;
        TOutInfoFormat *format = nullptr;
        if (facings) {
            TTableSpecifExport::FillTableButts(table, rows);
            format = &sp.OutInfoFormatSpecifButts;
        } else {
            format = ProjectMode ? static_cast<TOutInfoFormat *>(&sp.OutInfoFormatPanelDeliveryList)
                                 : static_cast<TOutInfoFormat *>(&sp.OutInfoFormatPanel);
            TTableSpecifExport::FillTable(table, rows, ffLDW, *format, false, FArticle);
        }
        SetTitle(table, name);
        FDisplay.push_back({table.MakeCopy(), format});
        TTableSpecifExport::FillTable(table, rows, ffDBF, sp.OutInfoFormatPanel, facings, FArticle);
        // The format pointer stored with the table is compared by address in SpecificationOutputs
        // to pick the DBF writer. Project mode therefore changes the display format alone; a
        // delivery list format stored here would make the DBF step skip the table.
        FDBase.push_back({table.MakeCopy(), facings ? static_cast<TOutInfoFormat *>(&sp.OutInfoFormatSpecifButts)
                                                    : static_cast<TOutInfoFormat *>(&sp.OutInfoFormatPanel)});
        if (sp.HasFileFormat(ffGOST)) {
            TTableSpecifExport::FillTable(table, rows, ffGOST, sp.OutInfoFormatGOST, facings, FArticle);
            WriteSpc(table);
        }
    }
}

// Merges the rows with a position (P) and those without (Q) into one table. Both lists are left
// empty on return, even when no table comes out, and the caller relies on it: it gathers the next
// table into the same two lists.
void TSpecifTablesMaker::EmitAssembly(const QString &Name, TSpecifObjList &P, TSpecifObjList &Q, int CountInZakaz)
{
    TCrDrawingParSpecif &sp = Specif();
    // This list owns its rows. They are copies, so clearing the source lists and multiplying the
    // counts below do not touch them or the collected rows.
    TSpecifObjList result(true);
    auto take = [&result](TSpecifObjList &From) {
        for (int i = 0; i < From.Count(); ++i)
            result.Add(From[i]->MakeCopy());
        From.Clear();
    };
    // Sorting by position keeps two blocks: positioned rows in position order, then the others by
    // name. With another sort type the rows are joined first and sorted as one list, so the two
    // kinds mix.
    if (sp.SortAssemblyType == sstPosit) {
        P.SortList(sstPosit);
        Q.SortList(sstName);
        take(P);
        take(Q);
    } else {
        take(P);
        take(Q);
        result.SortList(sp.SortAssemblyType);
    }
    if (CountInZakaz > 1)
        result.CountInZakaz(CountInZakaz);
    if (result.Count() == 0)
        return;
    TOutInfoFormat *format = ProjectMode ? static_cast<TOutInfoFormat *>(&sp.OutInfoFormatAssemblyDeliveryList)
                                         : static_cast<TOutInfoFormat *>(&sp.OutInfoFormatAssembly);
    TSpecificTable table;
    TTableSpecifExport::FillTableAssembly(table, result, *format, FArticle);
    SetTitle(table, Name);
    FDisplay.push_back({table.MakeCopy(), format});
    FDBase.push_back({table.MakeCopy(), &sp.OutInfoFormatAssembly});
    if (sp.HasFileFormat(ffGOST)) {
        TTableSpecifExport::FillTable(table, result, ffGOST, sp.OutInfoFormatGOST, false, FArticle);
        WriteSpc(table);
    }
}

// ---------------------------------------------------------------------------
// The maker's specification pass

namespace {

// The folder ends with a slash so that callers can simply add a file name. It is empty when there
// are no parameters or no path is set, and the files then go by a relative name into the current
// directory.
QString TextFolder()
{
    QString folder = VtParams ? VtParams->Paths()->TXT.Path() : QString();
    if (!folder.isEmpty() && !folder.endsWith(QChar('/')))
        folder += QChar('/');
    return folder;
}

QString SpecifName(const TFurnArticle *Article, const QString &Name)
{
    return TDrawingCalc::FormatSpecifName(Article, QStringLiteral("000"), Name);
}

// Lines appended to a text file that exists, in its encoding, CR LF ends.
void AppendSpecifTextLines(const QString &FileName, const QStringList &Lines)
{
    // A file that cannot be opened is left alone without an error. Otherwise the whole text is
    // read, extended and written back under the same name, so the reading handle is closed before
    // the writing stream is made.
    QFile in(FileName);
    if (!in.open(QIODevice::ReadOnly))
        return;
    TTextEncoding enc = SystemTextEncoding();
    QString text = DecodeText(in.readAll(), enc);
    in.close();
    for (const QString &line : Lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = EncodeText(text, enc);
    TSafeFileStream out(FileName);
    out.WriteBuffer(bytes.constData(), bytes.size());
    out.Commit();
}

// Bits, so that one walk can gather several kinds: fasteners alone is 1, assemblies with meshes is
// 2 | 4 = 6, and the single combined table asks for 7.
enum TAsmCollect : unsigned { acFasteners = 1, acAssemblies = 2, acMeshes = 4 };

// Walks the model tree and sorts what it finds into two lists: P takes objects with a position, Q
// those without. P, Q and Kinds must be set before Walk; with Kinds left at 0 nothing is gathered.
struct TAsmCollector
{
    unsigned Kinds = 0;
    bool DraftBlockIsBlock = false;
    bool AddHidden = false;
    bool OnlySelected = false;
    TSpecifObjList *P = nullptr;
    TSpecifObjList *Q = nullptr;

    void AddRow(TObject3D *O) const
    {
        // The selection is tested for the row and not in Walk, so a selected object inside an
        // unselected container is still found.
        if (OnlySelected && !O->IsSelected())
            return;
        TSpecifObjData d;
        d.Obj = O;
        d.ByArtPos = !O->ArtPos().isEmpty();
        (d.ByArtPos ? P : Q)->AddObject(d);
    }

    void Walk(const T3DObjectList &List) const
    {
        for (int i = 0; i < List.Count(); ++i) {
            TObject3D *o = List[i];
            // A hidden object takes its whole branch with it: its visible children are not reached
            // either, unless hidden objects are asked for.
            if (!o->Visible() && !AddHidden)
                continue;
            const bool isAsm = dynamic_cast<TFurnAsm *>(o) || (dynamic_cast<TDraftBlock *>(o) && !DraftBlockIsBlock);
            // Fasteners are tested before assemblies, so an object that is both is treated as a
            // fastener. One that is also a list still has its children walked below.
            if (auto *f = dynamic_cast<TFastener *>(o)) {
                if ((Kinds & acFasteners) && f->ForEstimate())
                    AddRow(o);
            } else if (isAsm) {
                if (Kinds & acAssemblies)
                    AddRow(o);
                // An assembly is closed to the walk even when assemblies are not being gathered.
                // With acFasteners alone, an assembly holding four screws gives no rows at all;
                // its contents count as part of the assembly.
                continue;
            } else if (dynamic_cast<TImportedMesh *>(o)) {
                if (Kinds & acMeshes)
                    AddRow(o);
            }
            if (auto *l = dynamic_cast<T3DObjectList *>(o))
                Walk(*l);
        }
    }
};

} // namespace

// Runs the whole step in the order tables, output list, GOST pass, outputs. The overload with the
// lists is the pass itself; this one decides which formats each pass sees and keeps the tally for
// the progress bar.
void TDrawingMaker::MakeSpecifications()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCrDrawingParSpecif &sp = *params.ActiveSet()->Specif;
    const uint8_t formats = sp.FileFormats;
    const bool gost = sp.HasFileFormat(ffGOST);
    // The tables of the other formats come first: they write nothing while
    // they are made, so a Cancel among them leaves no file behind, and once
    // made they tell how many sheets and files the step writes.
    TSpecifTables display, dbase;
    {
        TScopeGuard back([&sp, formats] { sp.FileFormats = formats; });
        // With the GOST bit cleared the pass neither writes to a .spc file nor opens GOST sheets,
        // and it can be cancelled at its check points. The guard above is declared first, so the
        // bits come back on an exception too.
        sp.FileFormats &= uint8_t(~(1u << ffGOST));
        if (sp.ModelBlocks())
            MakeBlockSpecifications(display, dbase);
        else
            MakeSpecifications(FDrawingObjects, display, dbase);
    }
    if (FCancel)
        return;
    std::vector<std::function<void()>> outputs;
    {
        TScopeGuard back([&sp, formats] { sp.FileFormats = formats; });
        sp.FileFormats &= uint8_t(~(1u << ffGOST));
        // The steps refer to the tables in display and dbase and do not copy them. Both lists must
        // stay alive and unchanged until the last step has run.
        outputs = SpecificationOutputs(display, dbase);
    }
    // The GOST pass counts as one step. With five outputs and GOST on, six are planned, and after
    // the GOST pass the first output starts at 100 * 1 / 6, about 17 percent.
    FTally.SpecifsPlanned = int(outputs.size()) + int(gost);
    if (gost) {
        if (CancelRead(0))
            return;
        // The GOST pass appends its tables to one .spc file and opens its
        // sheets from it: it is written whole or not at all.
        const bool split = sp.IsTableSplitMaterial;
        TScopeGuard restore([&sp, formats, split] {
            sp.FileFormats = formats;
            sp.IsTableSplitMaterial = split;
        });
        sp.FileFormats = uint8_t(1u << ffGOST);
        // GOST tables are split by material whatever the user set. The pass covers all drawing
        // objects in one go, also when the other formats are made block by block, because there is
        // one .spc file. Its two table lists are dropped; the file and its sheets are the result.
        sp.IsTableSplitMaterial = true;
        TSpecifTables gostDisplay, gostDBase;
        MakeSpecifications(FDrawingObjects, gostDisplay, gostDBase);
        ++FTally.Specifs;
    }
    TScopeGuard back([&sp, formats] { sp.FileFormats = formats; });
    sp.FileFormats &= uint8_t(~(1u << ffGOST));
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (CancelRead(100.0 * double(FTally.Specifs) / double(FTally.SpecifsPlanned)))
            return;
        outputs[i]();
        ++FTally.Specifs;
    }
}

// Returns whether the run is cancelled, moving the progress bar on the way. Once FCancel is set
// the progress object is no longer asked, so all later check points answer true at once. Without a
// progress object, or with FReadCancel off, it just reports FCancel.
bool TDrawingMaker::CancelRead(double Percent)
{
    if (FCreatingProgress && FReadCancel && !FCancel) {
        FCreatingProgress->DoProgress(Percent, FCancel, QString());
        FCancel = FCancel || FCreatingProgress->Cancel();
    }
    return FCancel;
}

// The order matters: XML comes first and XLS last, since MakeExports takes the names by first()
// and last(). With one format on, both give the same entry.
QStringList TDrawingMaker::PlannedExports() const
{
    const TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
    QStringList r;
    if (FModel && sp.HasFileFormat(ffXML))
        r << TranslateText("спецификация XML");
    if (FModel && sp.HasFileFormat(ffExtXLS))
        r << TranslateText("расширенная спецификация XLS");
    return r;
}

void TDrawingMaker::MakeExports()
{
    const QStringList planned = PlannedExports();
    FTally.Exports.clear();
    if (planned.isEmpty())
        return;
    // Each file is made whole or not at all (a Cancel inside one stops it
    // before it is written).
    if (!CancelRead(0) && MakeSpecificationXML() && FModel && CreateDrawingsParams().ActiveSet()->Specif->HasFileFormat(ffXML))
        FTally.Exports << planned.first();
    if (!CancelRead(50) && MakeExtendedXLS() && FModel &&
        CreateDrawingsParams().ActiveSet()->Specif->HasFileFormat(ffExtXLS))
        FTally.Exports << planned.last();
}

void TDrawingMaker::MakeSpecifications(TDrawingObjects &Objects, TSpecifTables &Display, TSpecifTables &DBase)
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCreateDrawingsParamsSet &set = *params.ActiveSet();
    TCrDrawingParSpecif &sp = *set.Specif;
    // A pass that writes its .spc file as it goes is not stopped half-way.
    const bool writes = sp.HasFileFormat(ffGOST);
    const auto cancelled = [&](double Percent) { return !writes && CancelRead(Percent); };
    bool cancel = false;
    DoProgress(cancel, TranslateText("Создание спецификаций..."), 0);
    if (cancelled(0))
        return;
    // This shared description has to be filled before any sheet is made: SpecificationOutputs
    // hands its address to the sheet list, and MakeGOSTSheets saves it into the windows left open.
    FSpecifDrawingObj.Child3D_UID = FSource ? FSource->UID() : 0;
    FSpecifDrawingObj.FurnInfo = FArticle;
    FSpecifDrawingObj.DrawingObjType = dotSpecific;
    FButtsSpecif.UnCheckAllButts();

    TSpecifTablesMaker maker(Display, DBase, FArticle);
    maker.ProjectMode = params.Mode() == dmSpecifProject;
    maker.SpcFileName = TextFolder() + SpecifName(FArticle, TranslateText("Спецификации")) + QStringLiteral(".spc");
    maker.SpcAppend = false;

    if (Objects.Count() > 0 && FMaterials.MaterialList().SpecificCount() > 0) {
        TSpecifObjList rows;
        rows.PlasticAutoRotate = sp.PlasticAutoRotate == prAuto;
        for (int i = 0; i < Objects.Count(); ++i) {
            TDrawingObj *e = Objects.Items(i);
            TSpecifObjData d;
            d.Obj = e->Obj();
            d.Count = e->Count;
            // Holes are looked up by the original object because Obj() may be a copy, as in the
            // block pass, which the drilling data does not know. Without an entry the row goes in
            // with no holes attached.
            if (FHoleDrilling)
                if (TBodyDrillInfo *info = FHoleDrilling->Bodies.FindBodyInfo(e->OriginalObj()))
                    d.Holes = &info->Holes;
            rows.AddObject(d);
        }
        if (params.CountInZakaz > 1)
            rows.CountInZakaz(params.CountInZakaz);
        maker.MakePanelTables(rows, FMaterials.MaterialList());
    }

    if (cancelled(50))
        return;
    if (FModel) {
        TSpecifObjList p, q;
        // The lists and the collector must agree on whether a draft block is a plain block or an
        // assembly; otherwise the walk and the rows would treat the same object differently.
        p.DraftBlockIsBlock = q.DraftBlockIsBlock = sp.DraftBlockIsBlock;
        TAsmCollector c;
        c.DraftBlockIsBlock = sp.DraftBlockIsBlock;
        c.AddHidden = set.AddHiddenObjects;
        c.OnlySelected = params.MakeForSelected && !sp.SpecificForAllObjects;
        c.P = &p;
        c.Q = &q;
        // The lists p and q are shared by the calls and emptied by EmitAssembly, so the fastener
        // table does not repeat rows of the assembly table made just before.
        auto emitTable = [&](unsigned Kinds, const char *Name) {
            if (cancelled(75))
                return;
            c.Kinds = Kinds;
            c.Walk(*FModel);
            maker.EmitAssembly(TranslateText(Name), p, q, params.CountInZakaz);
        };
        // The combined table replaces the two separate ones; ForAssembly and ForFastener are not
        // looked at when it is on.
        if (sp.ForAsmFast) {
            emitTable(acFasteners | acAssemblies | acMeshes, "крепеж, фурнитуру, сборки");
        } else {
            if (sp.ForAssembly)
                emitTable(acAssemblies | acMeshes, "сборки");
            if (sp.ForFastener)
                emitTable(acFasteners, "крепеж, фурнитуру");
        }
    }

    // Comes after the last table is appended, because the sheets are built from the finished .spc
    // file.
    if (sp.HasFileFormat(ffGOST))
        MakeGOSTSheets(maker.SpcFileName);
    if (FCancel)
        return;
    // The stage's end; the run counts its own steps.
    DoProgress(cancel, TranslateText("Создание спецификаций..."), 100);
}

// Runs the table pass once for each block, on clones in a designer of its own, by pointing FModel
// at the clone for that time. Afterwards the new tables get the block's caption and size in place
// of the article's header.
void TDrawingMaker::MakeBlockSpecifications(TSpecifTables &Display, TSpecifTables &DBase)
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCrDrawingParSpecif &sp = *params.ActiveSet()->Specif;
    TModel3D *const savedModel = FModel;
    TScopeGuard restoreModel([this, savedModel] { FModel = savedModel; });
    const QString order = FArticle ? FArticle->OrderName() : QString();
    for (size_t n = 0; n < FModelList.size(); ++n) {
        if (CancelRead(100.0 * double(n) / double(FModelList.size())))
            return;
        TBlockModel &block = *FModelList[n];
        const size_t start = Display.size();
        const QString caption = block.Caption();
        TDrawingObjects objects;
        auto designer = std::make_unique<TDesigner3D>();
        // The guard is declared after the objects and the designer, so it runs before their
        // destructors. The drawing objects refer to clones in the designer's model and have to go
        // first, and FModel must not point into a designer that is gone.
        TScopeGuard release([this, &objects, &designer] {
            objects.Clear();
            FModel = nullptr;
            designer.reset();
        });
        if (block.Model())
            for (TObject3D *o : *block.Model())
                designer->Model()->Add(o->CloneWithID(designer.get()));
        FModel = designer->Model();
        FModel->Build();
        objects.AddObjects(*FModel, sp.DraftBlockIsBlock, params.MakeForSelected);

        if (sp.HierarchyBlock) {
            auto table = std::make_unique<TSpecificTable>(1, 1);
            table->AddCaptionLine(TranslateText("Список слоев и блоков"));
            SetSpecifHeader(*table, order, caption, TranslateText("Габариты блока"), block.BlockSize);
            table->BlockName = caption;
            table->TableName = TranslateText("список слоев и блоков");
            table->SetCells(0, 0, TranslateText("Наименование блока"));
            for (size_t k = 0; k < FModelList.size(); ++k) {
                TBlockModel &node = *FModelList[k];
                if (!node.Checked)
                    continue;
                // Climbs from the node to the root looking for this block, so descendants at any
                // depth count, but not the block itself. With A over B over C, all checked, A
                // lists B and C, B lists C, and C finds none.
                bool below = false;
                for (TBlockModel *a = node.Parent; a && !below; a = a->Parent)
                    below = a == &block;
                if (!below)
                    continue;
                table->SetRowCount(table->RowCount() + 1);
                table->SetCells(0, table->RowCount() - 1, node.Caption());
            }
            // Row 0 is the heading, so a table with one row has no blocks below and is dropped.
            // The DBF copy is taken first because the next line moves the table away.
            if (table->RowCount() > 1) {
                DBase.push_back({table->MakeCopy(), &sp.OutInfoFormatHierarchyBlock});
                Display.push_back({std::move(table), &sp.OutInfoFormatHierarchyBlock});
            }
        }

        objects.MakeObjsCopy();
        {
            // Runs before the outer guard and also on an exception. The butt lists are told to
            // forget the copy while its pointer is still valid; DeleteCopy comes last.
            TScopeGuard copies([this, &objects] {
                for (int i = 0; i < objects.Count(); ++i) {
                    TDrawingObj &e = *objects.Items(i);
                    FButtsDrawing.RemoveObj(e.Obj());
                    FButtsSpecif.RemoveObj(e.Obj());
                    e.DeleteCopy();
                }
            });
            for (int i = 0; i < objects.Count(); ++i) {
                TObject3D *copy = objects.Items(i)->Obj();
                if (dynamic_cast<TFurnPanel *>(copy)) {
                    FButtsDrawing.AddObj(copy);
                    FButtsSpecif.AddObj(copy);
                }
            }
            MakeSpecifications(objects, Display, DBase);
        }
        // One index serves both lists because each table is added to the two together, so they
        // grow in step. If the first two blocks gave three tables each, the third block starts at
        // 6. BlockName set here is what later groups the tables into sheets and files.
        for (size_t i = start; i < Display.size(); ++i) {
            for (TSpecifTables *list : {&Display, &DBase}) {
                if (i >= list->size())
                    continue;
                TSpecificTable &t = *(*list)[i].Table;
                SetSpecifHeader(t, order, caption, TranslateText("Габариты блока"), block.BlockSize);
                t.BlockName = caption;
            }
        }
    }
}

void TDrawingMaker::SaveSpecifications(TSpecifTables &Display, TSpecifTables &DBase)
{
    std::vector<std::function<void()>> outputs = SpecificationOutputs(Display, DBase);
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (CancelRead(100.0 * double(i) / double(outputs.size())))
            return;
        outputs[i]();
    }
}

// Nothing is written here: each returned step makes one sheet or file when it is called, so the
// caller can count the steps and stop between them. The steps hold a reference to Display and
// pointers to the tables of DBase, so both must outlive them unchanged.
std::vector<std::function<void()>> TDrawingMaker::SpecificationOutputs(TSpecifTables &Display, TSpecifTables &DBase)
{
    std::vector<std::function<void()>> outputs;
    TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
    TCrDrawingParSpecif &sp = *set.Specif;
    const bool blocks = sp.ModelBlocks();
    const QString prefix = TranslateText("Спецификация на") + QChar(' ');
    const QString allName = SpecifName(FArticle, TranslateText("Спецификации"));
    const QString folder = TextFolder();

    // Consecutive tables of one block name: [first, last).
    std::vector<std::pair<size_t, size_t>> groups;
    // Block names A, A, B give [0, 2) and [2, 3). Only neighbours are compared, which is enough
    // because a block's tables are added one after another. Outside block mode the names do not
    // matter, as the groups are not used.
    for (size_t i = 0; i < Display.size();) {
        size_t j = i + 1;
        while (j < Display.size() && Display[j].Table->BlockName == Display[i].Table->BlockName)
            ++j;
        groups.emplace_back(i, j);
        i = j;
    }

    if (sp.HasFileFormat(ffLDW)) {
        auto sheets = std::make_shared<TSheetList>();
        sheets->DrawingObj = &FSpecifDrawingObj;
        sheets->SetTablesInBlocks(sp.TablesInBlocks);
        // Each step holds a share of the sheet list through this lambda, so the list lives as long
        // as the steps do, after this method has returned.
        auto makeSheet = [this, sheets, &Display](const QString &Name, size_t First, size_t Last) {
            auto sheet = std::static_pointer_cast<TSpecificSheet>(sheets->NewSheet(Name, false));
            sheet->Framed = true;
            for (size_t i = First; i < Last; ++i) {
                auto t = std::static_pointer_cast<TSpecificTable>(sheet->NewTable());
                // The column kinds and the format are set after Assign, so the sheet's table ends
                // up with those of the entry it shows and not with the sheet's own column set.
                t->Assign(*Display[i].Table);
                t->ColKinds = Display[i].Table->ColKinds;
                t->ColumnAdapter = Display[i].Format;
            }
            // The sheet has to be drawn before IsEmpty can tell whether there is anything to put
            // out.
            sheet->DrawAction();
            if (!sheet->IsEmpty())
                PutSheet(*sheet, Name);
        };
        if (sp.OutPutLDWinOneFile) {
            if (!Display.empty())
                outputs.push_back([=, &Display] { makeSheet(allName, 0, Display.size()); });
        } else if (!blocks) {
            for (size_t i = 0; i < Display.size(); ++i)
                outputs.push_back([=, this, &Display] {
                    makeSheet(SpecifName(FArticle, prefix + Display[i].Table->TableName), i, i + 1);
                });
        } else {
            // The pair is renamed in the capture because structured bindings cannot be captured
            // directly before C++20.
            for (const auto &[groupFirst, groupLast] : groups)
                outputs.push_back([=, this, &Display, first = groupFirst, last = groupLast] {
                    makeSheet(SpecifName(FArticle, prefix + Display[first].Table->BlockName), first, last);
                });
        }
    }

    if (sp.HasFileFormat(ffTXT)) {
        ILibrary *lib = FDrawingsLibrary.get();
        const QString allFile = folder + allName + QStringLiteral(".txt");
        // One file is written whole: its tables are appended one by one.
        if (!blocks) {
            if (sp.OutPutTXTinOneFile)
                outputs.push_back([=, &Display] {
                    for (size_t i = 0; i < Display.size(); ++i)
                        TTableSpecifExport::SaveToTXT(*Display[i].Table, lib, QString(), i > 0, allFile);
                });
            else
                for (size_t i = 0; i < Display.size(); ++i)
                    outputs.push_back([=, this, &Display] {
                        TSpecificTable &t = *Display[i].Table;
                        TTableSpecifExport::SaveToTXT(
                            t, lib, QString(), false,
                            folder + SpecifName(FArticle, prefix + t.TableName) + QStringLiteral(".txt"));
                    });
        } else {
            const bool oneFile = sp.OutPutTXTinOneFile;
            auto writeBlock = [=, this, &Display](size_t B, size_t E, bool First) {
                const QString blockName = Display[B].Table->BlockName;
                const QString file =
                    oneFile ? allFile : folder + SpecifName(FArticle, prefix + blockName) + QStringLiteral(".txt");
                for (size_t i = B; i < E; ++i) {
                    // Append is off just for the table that starts a file. For groups [0, 2) and
                    // [2, 3) one common file gets false, true, true; a file for each block gets
                    // false, true and then false.
                    const bool append = oneFile ? !(First && i == B) : i > B;
                    TTableSpecifExport::SaveToTXT(*Display[i].Table, lib, QString(), append, file);
                }
                if (oneFile)
                    AppendSpecifTextLines(file, {TranslateText("Конец блока") + QChar(' ') + blockName, QString()});
            };
            if (oneFile)
                outputs.push_back([=] {
                    for (size_t g = 0; g < groups.size(); ++g)
                        writeBlock(groups[g].first, groups[g].second, g == 0);
                });
            else
                for (const auto &g : groups)
                    outputs.push_back([=] { writeBlock(g.first, g.second, true); });
        }
    }

    if (sp.HasFileFormat(ffXLS) && !Display.empty()) {
        // Without SaveToLibrary the workbook goes to disk. With it the text mode decides: library,
        // disk or both. When both apply, the workbook is built twice, once for each place.
        const bool toLib = set.SaveToLibrary && FDrawingsLibrary &&
                           (set.TxtSaveMode == txtsmToLibrary || set.TxtSaveMode == txtsmToAll);
        const bool toDisk = !set.SaveToLibrary || set.TxtSaveMode == txtsmToDisk || set.TxtSaveMode == txtsmToAll;
        outputs.push_back([=, this, &Display] {
            auto writeAll = [&Display](TSaveToXLS &Xls) {
                for (const TSpecifTableEntry &e : Display)
                    Xls.Save(*e.Table);
                return !Xls.IsError;
            };
            if (toLib) {
                // A new file of our own in the temporary folder, gone once added.
                QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/SpecifXXXXXX.xlsx"));
                if (tmp.open()) {
                    // Closing keeps the file and its unique name but frees the handle, so that the
                    // XLS writer can open it by name. The file is deleted when tmp leaves the
                    // scope, so it must be added to the library before that.
                    tmp.close();
                    TSaveToXLS xls(allName, QString());
                    xls.FileName = tmp.fileName();
                    if (writeAll(xls) && QFile::exists(tmp.fileName())) {
                        QString inner = FDrawingsLibrary->GetActivePath();
                        if (!inner.isEmpty() && !inner.endsWith(QChar('\\')))
                            inner += QChar('\\');
                        const QString dest = inner + MakeValidFileName(allName, false) + QStringLiteral(".xlsx");
                        // An entry of the same name is removed first, so a repeated run replaces
                        // the workbook in the library.
                        if (FDrawingsLibrary->FileExists(dest))
                            FDrawingsLibrary->DeleteFile(dest);
                        FDrawingsLibrary->AddFile(tmp.fileName(), dest);
                    }
                }
            }
            if (toDisk) {
                TSaveToXLS xls(allName, folder);
                writeAll(xls);
            }
        });
    }

    if (sp.HasFileFormat(ffDBF)) {
        for (const TSpecifTableEntry &e : DBase) {
            const bool assembly = e.Format == &sp.OutInfoFormatAssembly;
            if (!assembly && e.Format != &sp.OutInfoFormatPanel && e.Format != &sp.OutInfoFormatSpecifButts &&
                e.Format != &sp.OutInfoFormatHierarchyBlock)
                continue;
            // Points at the table itself, not at the list entry, since the loop's reference cannot
            // be kept for the later call.
            TSpecificTable *t = e.Table.get();
            outputs.push_back([=, this] {
                // Tables of different blocks share names, so the block name is put in front to
                // keep their files apart. Block "Шкаф" with table "сборки" gives "Шкаф
                // Спецификация на сборки" before formatting; without a block it is just "сборки".
                const QString name = t->BlockName.isEmpty()
                                         ? SpecifName(FArticle, t->TableName)
                                         : SpecifName(FArticle, t->BlockName + QChar(' ') + prefix + t->TableName);
                const QString file = folder + name + QStringLiteral(".dbf");
                if (assembly)
                    TTableSpecifExport::SaveToDBFAssembly(*t, FDrawingsLibrary.get(), false, file);
                else
                    TTableSpecifExport::SaveToDBF(*t, FDrawingsLibrary.get(), false, file);
            });
        }
    }
    return outputs;
}

// Lets the registered editor lay out the .spc file on sheets, giving it a new window for each
// sheet it asks for, then files or shows them. With no editor registered the .spc file is still
// there, but no sheets open.
void TDrawingMaker::MakeGOSTSheets(const QString &FileName)
{
    const TSpecificationEditor &editor = SpecificationEditor();
    if (!editor)
        return;
    const QString base = QFileInfo(FileName).completeBaseName();
    std::vector<IDrawingWindow *> windows;
    std::vector<QString> captions;
    // The title block opens with the product, its code and "Спецификация"
    // under them, designated as the product: it opened empty.
    QStringList name;
    if (FArticle) {
        // A name "Шкаф\rбелый" with code "Ш-01" gives the lines "Шкаф Ш-01" and "Спецификация".
        // Only the part before the first carriage return is used, and an empty code leaves no
        // trailing space.
        const QString code = FArticle->Code().trimmed();
        const QString product = FArticle->Name().section(QLatin1Char('\r'), 0, 0).trimmed();
        name << (code.isEmpty() ? product : product + QLatin1Char(' ') + code) << TranslateText("Спецификация");
    }
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    const QString designation =
        FArticle && set ? TDrawingCalc::FormatNameByFormat(FArticle, set->Drawing->FormatNameStamp, QStringLiteral("000"),
                                                           QString())
                        : QString();
    const bool ok = editor(
        FileName,
        [&](int Index) -> IDrawingWindow * {
            const QString caption = base + QString::asprintf(" Лист_%d", Index);
            IDrawingWindow *w = DrawingWindows().CreateWindow(caption);
            // Window and caption are added together or not at all, so the loop below can use one
            // index for both. The callback refers to locals of this method, so the editor must not
            // keep it after returning.
            if (w) {
                windows.push_back(w);
                captions.push_back(caption);
            }
            return w;
        },
        name, designation);
    for (size_t i = 0; i < windows.size(); ++i) {
        IDrawingWindow *w = windows[i];
        // Three endings: with a library each sheet is stored and its window closed; without one
        // the window stays open with the drawing's description; when the editor failed, the
        // windows it had asked for are closed again.
        if (ok && FDrawingsLibrary) {
            TMemoryStream stream;
            {
                TVtStreamWrapper wrapper(&stream);
                TRWFiles::WriteOblToStream(w->Sheet(), wrapper);
            }
            // Writing left the position at the end of the stream, so it goes back to the start
            // before the library reads it. The wrapper is gone by then, as its scope has ended.
            stream.SetPosition(0);
            QString folder = FDrawingsLibrary->GetActivePath();
            if (!folder.isEmpty() && !folder.endsWith(QChar('\\')))
                folder += QChar('\\');
            FDrawingsLibrary->AddFromStream(folder + MakeValidFileName(captions[i], false) + QStringLiteral(".ldw"),
                                            stream);
            DrawingWindows().CloseWindow(w);
        } else if (ok) {
            FSpecifDrawingObj.SaveTo(&w->DrawingInfo());
            w->Activate();
        } else {
            DrawingWindows().CloseWindow(w);
        }
    }
}

// Returns true when there is nothing to do as well as after a successful export, so MakeExports
// tests the format and the model itself before it lists the file.
bool TDrawingMaker::MakeSpecificationXML()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    if (!params.ActiveSet()->Specif->HasFileFormat(ffXML) || !FModel)
        return true;
    TPSExportSource source;
    source.Designer = FModel->DS();
    source.Model = FModel;
    source.Article = FArticle;
    source.HostMainWindow = DrawingMakerHost().HostMainWindow();
    TPSExporter exporter(params);
    // Lets the exporter ask for a cancel while it works. The percentage is the one MakeExports
    // used just before this export, so the progress bar stays where it is.
    exporter.Cancelled = [this] { return CancelRead(0); };
    return exporter.ExportToFile(
        source, FHoleDrilling.get(),
        TextFolder() + SpecifName(FArticle, TranslateText("Спецификации")) + QStringLiteral(".xml"),
        FDrawingsLibrary.get());
}

bool TDrawingMaker::MakeExtendedXLS()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    if (!params.ActiveSet()->Specif->HasFileFormat(ffExtXLS) || !FModel)
        return true;
    TPSExportSource source;
    source.Designer = FModel->DS();
    source.Model = FModel;
    source.Article = FArticle;
    source.HostMainWindow = DrawingMakerHost().HostMainWindow();
    TPSExporter exporter(params);
    // The same polling as for the XML export, but at 50, where the second export begins.
    exporter.Cancelled = [this] { return CancelRead(50); };
    return exporter.ExportToXLSFile(
        source, FHoleDrilling.get(),
        TextFolder() + SpecifName(FArticle, TranslateText("Расширенная спецификация")) + QStringLiteral(".xlsx"),
        FDrawingsLibrary.get());
}

namespace {

// The slot is created at first use, so an editor can be registered from another unit's static
// initialization whatever the order. It stays empty until then.
TSpecificationEditor &EditorSlot()
{
    static TSpecificationEditor slot;
    return slot;
}

} // namespace

// Replaces the editor registered before. An empty value takes it away, and MakeGOSTSheets then
// opens no sheets.
void SetSpecificationEditor(TSpecificationEditor Value)
{
    EditorSlot() = std::move(Value);
}

// Gives the slot itself and not a copy. MakeGOSTSheets holds this reference while the editor runs,
// so the editor must not be replaced during that call.
const TSpecificationEditor &SpecificationEditor()
{
    return EditorSlot();
}

} // namespace drawings
