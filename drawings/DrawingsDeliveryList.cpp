/*
 * Builds the picking list of a whole project: every model file the project lists is opened in
 * turn, a nested drawing maker turns it into tables, and these gather in one vector in project
 * order. Each product's header records how many tables it added, and the later steps rely on those
 * counts alone to tell whose table is whose. The tables are then stamped with product headings,
 * the project's own tables are put in front, and the result goes out as sheets, text or a
 * workbook, to disk, a library or windows. Scope guards put shared state back on each way out, so
 * their order of declaration matters.
 */
#include "drawings/DrawingsDeliveryList.h"

#include "core/CreateProject.h"
#include "core/DraftModule.h"
#include "core/LibManager.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/DrawingsSpecifExport.h"
#include "drawings/DrawingsSpecificSheet.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exception>
#include <functional>

namespace drawings {

namespace {

// Runs its step when the scope ends, also by an exception.
class TAtExit
{
public:
    // The step should capture by reference only what is declared before the guard, because locals
    // declared later are already gone when it runs.
    explicit TAtExit(std::function<void()> F) : FStep(std::move(F)) {}
    // Guards in one scope run in reverse order of declaration. A destructor is noexcept by
    // default, so a step that lets an exception out ends the program.
    ~TAtExit()
    {
        // Calling an empty std::function would throw out of the destructor.
        if (FStep)
            FStep();
    }
    // A copy would run the same step a second time.
    TAtExit(const TAtExit &) = delete;
    TAtExit &operator=(const TAtExit &) = delete;

private:
    std::function<void()> FStep;
};

// Gives the text folder with a closing slash so that callers can append a file name directly.
// Without parameters or a set path it stays empty, and the name then stands without a folder.
QString TextFolder()
{
    QString folder = VtParams ? VtParams->Paths()->TXT.Path() : QString();
    if (!folder.isEmpty() && !folder.endsWith(QChar('/')))
        folder += QChar('/');
    return folder;
}

// The rows above the first data row of a table filled by Format.
int HeaderRows(const TOutInfoFormat &Format)
{
    // Starts at 1, so a format with no visible column still counts one title row. Visible columns
    // with row counts 1, 3 and 2 give 3, and the data then begins at row index 3.
    int rows = 1;
    for (int i = 0; i < Format.Count(); ++i)
        if (Format.Item(i)->Visible)
            rows = std::max(rows, Format.Item(i)->RowCount);
    return rows;
}

// Puts the order, project, product name, sign and count above a product's table. The name is known
// only after the model has been opened, so H must be filled completely before this.
void AddProductHeader(TSpecificTable &Table, const QString &Order, const QString &Project, const TTableHeader &H)
{
    Table.AddHeaderLine(TranslateText("Заказ"), Order);
    Table.AddHeaderLine(TranslateText("Проект"), Project);
    Table.AddHeaderLine(TranslateText("Изделие"), H.Name);
    Table.AddHeaderLine(TranslateText("Обозначение в проекте"), H.Sign);
    Table.AddHeaderLine(TranslateText("Количество"), QString::number(H.Count));
}

// Information tables of Project and, one position further down, of each
// project nested in it.
void InsertInfoTables(TSpecifTables &Tables, TProjectFile &Project, size_t Position, const QString &ProjectName,
                      const QString &FileName, const QSet<QString> &Unread, int &Added)
{
    // The format pointer stored with the new table points into the active parameter set, so that
    // set has to outlive the table list.
    TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
    // The products counted are those the list holds: a model that could
    // not be read is not among them.
    int files = 0, nested = 0;
    // Counts direct children only; what a nested project holds is counted in its own table. Three
    // models with one unread plus one nested project give 2 and 1. Unread holds full paths and is
    // matched by FullName, the same value the reading loop stores.
    for (int i = 0; i < Project.Count(); ++i) {
        const TProjectFile &item = *Project.Items(i);
        if (item.IsFileProject())
            ++nested;
        else if (!Unread.contains(item.FullName()))
            ++files;
    }
    const QString title = TranslateText("Информация о проекте");
    auto table = std::make_unique<TSpecificTable>(2, 3);
    // A nested project without a sign falls back to the same ProjectName, which the recursion
    // passes down unchanged.
    table->AddHeaderLine(title, Project.Sign.isEmpty() ? ProjectName : Project.Sign);
    table->BlockName = title;
    table->TableName = title;
    const QFileInfo info(FileName);
    table->SetCells(0, 0, TranslateText("Дата создания"));
    // A project without a file name, or whose file is not on disk, leaves this cell empty.
    table->SetCells(1, 0,
                    !FileName.isEmpty() && info.exists()
                        ? LanguageLocale().toString(info.lastModified().date(), QLocale::ShortFormat)
                        : QString());
    table->SetCells(0, 1, TranslateText("Количество изделий в проекте"));
    table->SetCells(1, 1, QString::number(files));
    table->SetCells(0, 2, TranslateText("Количество вложенных проектов"));
    table->SetCells(1, 2, QString::number(nested));
    // Inserting moves the tables behind this position up by one, which is why Added is counted:
    // the caller needs to know where the products' tables now begin.
    Tables.insert(Tables.begin() + std::ptrdiff_t(Position),
                  TSpecifTableEntry{std::move(table), &sp.OutInfoFormatPanelDeliveryList});
    ++Added;
    for (int i = 0; i < Project.Count(); ++i) {
        TProjectFile &item = *Project.Items(i);
        // Each nested project goes in at the same Position + 1, so a later sibling lands ahead of
        // an earlier one: nested A then B under P ends as P, B, A.
        if (item.IsFileProject())
            InsertInfoTables(Tables, item, Position + 1, ProjectName, item.FullName(), Unread, Added);
    }
}

// Appends one row per item, depth first, so a nested project's contents stand directly below its
// own row. The level shows only as leading spaces: Depth 2 indents the name by 8.
void AddStructureRows(TSpecificTable &Table, const TProjectFile &Project, int Depth)
{
    for (int i = 0; i < Project.Count(); ++i) {
        const TProjectFile &item = *Project.Items(i);
        // The count before growing is the index of the new row. It is read anew for each item
        // because the recursion below adds rows too.
        const int r = Table.RowCount();
        Table.SetRowCount(r + 1);
        Table.SetCells(0, r, QString(Depth * 4, QChar(' ')) + item.Name);
        Table.SetCells(1, r, QString::number(item.CountFile()));
        Table.SetCells(2, r, item.Sign);
        if (item.IsFileProject())
            AddStructureRows(Table, item, Depth + 1);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TModelFileSource

TModelFileSource::TModelFileSource() = default;

// The article was created with a pointer to the designer, so it is released first, whatever the
// order of the members.
TModelFileSource::~TModelFileSource()
{
    FArticle.reset();
    FDS.reset();
}

// Loads a model file into a fresh designer and article, replacing what was open before. A failure
// returns false with the reason in Error and leaves Model() and Article() giving null.
bool TModelFileSource::Open(const QString &FileName, QString &Error)
{
    // The old article must go before the assignment to FDS destroys the designer it was created
    // with.
    FArticle.reset();
    FFileName = FileName;
    FDS = std::make_unique<TDesigner3D>();
    FArticle = TObject3D::CreateTemp<TFurnArticle>(FDS.get());
    try {
        std::unique_ptr<TStream> s = OpenModelFileStream(FileName);
        // The format is chosen by the content's header and not by the file extension: a stream
        // with the XBS header is read as binary, anything else as XML.
        if (TXBS3DFile::CheckHeader(*s)) {
            TXBS3DFile doc(FDS.get());
            doc.LoadFromStream(*s);
            doc.ReplaceNonRootLayersOnly = true;
            doc.RestoreID = true;
            FArticle->LoadFromXBS(doc.ArticleNode());
            FDS->Model()->LoadFromXBS(doc.ModelParNode());
            doc.LoadList(doc.ModelNode(), FDS->Model());
        } else {
            FileFormatX3D::TXml3D doc(FDS.get());
            doc.SetRestoreID(true);
            doc.LoadFromStream(*s);
            FArticle->LoadFromXml(doc.ArticleNode());
            doc.LoadList(doc.ModelNode(), FDS->Model());
        }
        // Built only after the list of objects is loaded, and inside the try, so a model that
        // loads but fails to build is reported like an unreadable file.
        FDS->Model()->Build();
        return true;
    } catch (const Exception &e) {
        Error = e.Message();
    } catch (const std::exception &e) {
        Error = QString::fromLocal8Bit(e.what());
    }
    // Nothing of a partly read model stays behind.
    FArticle.reset();
    // Same order as in the destructor: article first, then its designer.
    FDS.reset();
    return false;
}

TModel3D *TModelFileSource::Model()
{
    return FDS ? FDS->Model() : nullptr;
}

TFurnArticle *TModelFileSource::Article()
{
    return FArticle.get();
}

// Writes the open model in the XBS format even when it was read from XML. Returns false when no
// model is open or when writing throws an Exception.
bool TModelFileSource::SaveModel(const QString &FileName)
{
    if (!FDS)
        return false;
    try {
        // The document is composed inside the callback, in the node order that Open reads back:
        // article, model parameters, then the object list.
        SaveModelFile(FileName, [this](TStream &S) {
            TXBS3DFile doc(FDS.get());
            doc.WriteHeader();
            FArticle->SaveToXBS(doc.ArticleNode());
            FDS->Model()->SaveToXBS(doc.ModelParNode());
            doc.SaveList(FDS->Model(), doc.ModelNode());
            doc.SaveToStream(S);
        });
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void IDrawingMakerHost::ShowMessage(const QString &Text)
{
    TDialogs::MsgBox(Text);
}

void IDrawingMakerHost::ShowError(const QString &Text)
{
    TDialogs::ErrBox(Text);
}

// Null means the file could not be read, with the reason in Error; the caller owns the source and
// must keep it alive while a maker points to it.
std::unique_ptr<IDrawingSource> IDrawingMakerHost::OpenModelFile(const QString &FileName, QString &Error)
{
    auto source = std::make_unique<TModelFileSource>();
    if (!source->Open(FileName, Error))
        return nullptr;
    return source;
}

// ---------------------------------------------------------------------------
// The steps

namespace delivery {

// Turns a product or table name into one usable as a file name. A name of dots and spaces alone is
// replaced by underscores of the same length, so ".." becomes "__".
QString CleanName(const QString &Name)
{
    QString result = MakeValidFileName(Name, false);
    // Starts true, so an empty result counts as unusable too and is filled with a single
    // underscore.
    bool dots = true;
    for (QChar c : result)
        dots = dots && (c == QChar('.') || c.isSpace());
    if (dots)
        result.fill(QChar('_'), std::max<qsizetype>(result.size(), 1));
    return result;
}

// Walks Tables and Headers side by side: t runs on across products while k counts within one. With
// counts 2, 0 and 3, tables 0 and 1 belong to the first product and 2 to 4 to the third. Tables
// must therefore begin with the first product's table.
void StampTables(TSpecifTables &Tables, const std::vector<TTableHeader> &Headers, const QString &ProjectOrder,
                 const QString &ProjectName, bool DrawMaterial)
{
    TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
    // Last material left standing. It is declared outside the loops, so the comparison carries on
    // from one table and product to the next.
    QString kept;
    size_t t = 0;
    for (const TTableHeader &h : Headers) {
        for (int k = 0; k < h.CountTable && t < Tables.size(); ++k, ++t) {
            TSpecificTable &table = *Tables[t].Table;
            // Headings made by the specification run are dropped first, for tables of other
            // formats as well, which get nothing but the block name in exchange.
            table.Caption.clear();
            table.Header.clear();
            table.BlockName = h.Name;
            // The kind of a table is told by the address of its format, so the entries must carry
            // pointers into the same active parameter set, not copies of the formats.
            const bool panels = Tables[t].Format == &sp.OutInfoFormatPanelDeliveryList;
            const bool assemblies = Tables[t].Format == &sp.OutInfoFormatAssemblyDeliveryList;
            if (!panels && !assemblies)
                continue;
            // Only a product's first table carries the product heading; the next ones get just the
            // section line below.
            if (k == 0)
                AddProductHeader(table, ProjectOrder, ProjectName, h);
            table.AddHeaderLine(QString(),
                                TranslateText(panels ? "Панели и профили" : "Крепеж, фурнитура, сборки"));
            // The rest blanks repeated materials, which applies to panel tables only and only when
            // the caller did not ask for the material on every row.
            if (!panels || DrawMaterial)
                continue;
            std::vector<int> columns;
            // Integer halving makes both codes 2 * octMaterial and 2 * octMaterial + 1 count as
            // material columns.
            for (size_t c = 0; c < table.ColKinds.size(); ++c)
                if (table.ColKinds[c] / 2 == octMaterial)
                    columns.push_back(int(c));
            // Begins below the column titles, which would otherwise be taken for a material.
            for (int r = HeaderRows(*Tables[t].Format); r < table.RowCount(); ++r)
                for (int c : columns) {
                    const QString cell = table.Cells(c, r);
                    // A line a row continues on holds no material.
                    if (cell.isEmpty())
                        continue;
                    // With one material column, cells Oak, Oak, empty, Oak, Ash become Oak, empty,
                    // empty, empty, Ash: an empty cell does not interrupt a run.
                    if (cell == kept)
                        table.SetCells(c, r, QString());
                    else
                        kept = cell;
                }
        }
    }
}

// Puts the project's own tables in front of the products' and returns how many were added, which
// Groups needs to find the first product. A project with one nested project gives two information
// tables and the structure table, so 3; without Expanded it is 1, a structure table with titles
// only.
int InsertProjectTables(TSpecifTables &Tables, TProjectFile &Project, bool Expanded, const QString &ProjectName,
                        const QSet<QString> &Unread)
{
    TCrDrawingParSpecif &sp = *CreateDrawingsParams().ActiveSet()->Specif;
    int added = 0;
    if (Expanded)
        InsertInfoTables(Tables, Project, 0, ProjectName, Project.ProjectName(), Unread, added);
    const QString title = TranslateText("Структура проекта");
    auto table = std::make_unique<TSpecificTable>(3, 1);
    table->AddHeaderLine(title, ProjectName);
    table->BlockName = title;
    table->TableName = title;
    table->SetCells(0, 0, TranslateText("Наименование"));
    table->SetCells(1, 0, TranslateText("Количество"));
    table->SetCells(2, 0, TranslateText("Обозначение"));
    if (Expanded)
        AddStructureRows(*table, Project, 0);
    // Inserted at the front last, so the structure table precedes the information tables.
    Tables.insert(Tables.begin(), TSpecifTableEntry{std::move(table), &sp.OutInfoFormatPanelDeliveryList});
    return added + 1;
}

// Splits the table list into named half-open ranges, one per output file or sheet. With 2 project
// tables and product counts 3, 0 and 2 the ranges are 0-1, 1-2, 2-5 and 5-7; a product without
// tables gets no group.
std::vector<TDeliveryGroup> Groups(const TSpecifTables &Tables, const std::vector<TTableHeader> &Headers,
                                   size_t ProjectTables)
{
    std::vector<TDeliveryGroup> groups;
    size_t t = 0;
    for (; t < ProjectTables && t < Tables.size(); ++t)
        groups.push_back({t, t + 1, CleanName(Tables[t].Table->TableName)});
    for (const TTableHeader &h : Headers) {
        // A negative count is taken as 0 and the end is held to the size of the list, so a range
        // never reaches past the tables.
        const size_t last = std::min(Tables.size(), t + size_t(std::max(h.CountTable, 0)));
        if (last > t)
            groups.push_back({t, last, CleanName(h.Name)});
        t = last;
    }
    return groups;
}

} // namespace delivery

// ---------------------------------------------------------------------------
// TDrawingMaker

void TDrawingMaker::MakeDeliveryTables(TSpecifTables &Tables)
{
    // Needs SetSource first; without a model nothing is appended, which the caller sees as a
    // product with zero tables.
    if (!FModel)
        return;
    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCreateDrawingsParamsSet &set = *params.ActiveSet();
    if (!SetupArtPosAndDrill())
        return;
    BeforeMake();
    // A product's model may keep a selection: the list takes every object.
    params.MakeForSelected = false;
    AskHiddenObjects();

    IDrawingMakerHost &host = DrawingMakerHost();
    // Declared before the guard that captures it by reference, so it is still alive when that
    // guard runs.
    QString savedLibrary;
    host.BeforeGeneration();
    host.EnableMainWindow(false);
    // Undoes the preparation on every way out, including the early return when the library does
    // not open. The library is saved and released before the window is enabled, and its name is
    // kept aside because the document is opened only after the release.
    TAtExit closing([&] {
        if (FDrawingsLibrary) {
            if (FNewLibrary || !FLibIsChanged) {
                savedLibrary = FDrawingsLibrary->Name();
                FDrawingsLibrary->Save();
            }
            FDrawingsLibrary.reset();
        }
        FCreatingProgress.reset();
        host.EnableMainWindow(true);
        host.AfterGeneration();
        host.AfterGenerationRefresh();
        if (set.SaveToLibrary && !savedLibrary.isEmpty())
            host.OpenDocument(savedLibrary, true);
    });

    FMaterials.SetOnlySelected(false);
    FDrawingObjects.Clear();
    FDrawingObjects.AddObjects(*FModel, DraftBlocksAsBlocks(), false);
    if (set.SaveToLibrary) {
        if (!OpenDrawingsLibrary())
            return;
        if (FDrawingsLibrary)
            CreateProgress();
    }
    // From here to the end of the function the objects stand for their copies, so the
    // specification works on those.
    FDrawingObjects.MakeObjsCopy();
    // Declared after the closing guard and so run before it: the copies are gone by the time the
    // library is saved. Each is taken out of the butt specification before deletion, or that would
    // keep a pointer to a deleted object.
    TAtExit copies([this] {
        for (int i = 0; i < FDrawingObjects.Count(); ++i) {
            TDrawingObj &e = *FDrawingObjects.Items(i);
            FButtsSpecif.RemoveObj(e.Obj());
            e.DeleteCopy();
        }
    });
    // Only panels are registered here, while the guard above removes every object without asking
    // its type.
    for (int i = 0; i < FDrawingObjects.Count(); ++i)
        if (TObject3D *copy = FDrawingObjects.Items(i)->Obj(); dynamic_cast<TFurnPanel *>(copy))
            FButtsSpecif.AddObj(copy);
    TSpecifTables display, dbase;
    MakeSpecifications(FDrawingObjects, display, dbase);
    // The display tables die with this function, so the caller gets copies. The format pointer is
    // passed on unchanged because StampTables recognises tables by it.
    for (const TSpecifTableEntry &e : display)
        Tables.push_back({e.Table->MakeCopy(), e.Format});
}

// Runs the whole job: collects the products, makes their tables, stamps and groups them, then
// writes the chosen formats. Unreadable models are skipped and reported once; with no readable
// product it returns before any output.
void TDrawingMaker::MakeDeliveryList(const QString &ProjectName, const QString &ProjectOrder,
                                     TProjectFile *ProjectFile, bool isDrawMaterial, bool isFormStructureProject)
{
    // A call that arrives while a list is being made is dropped without a message.
    if (FInProgress)
        return;
    FInProgress = true;
    TAtExit done([this] { FInProgress = false; });

    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCreateDrawingsParamsSet &set = *params.ActiveSet();
    TCrDrawingParSpecif &sp = *set.Specif;
    // The list's products must not leave their count to a later run.
    const int countInZakaz = params.CountInZakaz;
    TAtExit restoreCount([&params, countInZakaz] { params.CountInZakaz = countInZakaz; });

    SetDraftBlocksAsBlocks(sp.DraftBlockIsBlock);
    const QString projectName = ProjectName.isEmpty() ? TranslateText("Проект без имени") : ProjectName;
    const QString listName =
        delivery::CleanName(TranslateText("Комплектовочная ведомость") + QChar('_') + projectName);

    // The products, in project order.
    std::vector<TTableHeader> headers;
    // A model file that is missing is told with the others that can not be
    // read; the list is made of the rest.
    const bool expanded = ProjectFile && ProjectFile->CreateListAllFiles(false, QStringLiteral("/"), true, true);
    // Path, sign and count are copied out here, so the products no longer depend on the project's
    // file cursor. If the list can not be made there are no headers and the run ends without
    // output.
    if (expanded)
        for (ProjectFile->FirstFile(); !ProjectFile->EofFiles(); ProjectFile->NextFile())
            if (const TProjectFile *f = ProjectFile->CurrentFile()) {
                TTableHeader h;
                h.Path = f->FullName();
                h.Sign = f->Sign;
                h.Count = f->CountFile();
                headers.push_back(h);
            }

    // While a product's tables are made the process maker shows the product
    // as its source: links that ask it for the run's source (the position
    // check's undo history) must find the product, not a closed window.
    IDrawingSource *const heldSource = FSource;
    TModel3D *const heldModel = FModel;
    TFurnArticle *const heldArticle = FArticle;
    TAtExit restoreSource([this, heldSource, heldModel, heldArticle] {
        FSource = heldSource;
        FModel = heldModel;
        FArticle = heldArticle;
    });

    TSpecifTables tables;
    QStringList unread;
    QSet<QString> unreadPaths;
    int read = 0;
    for (TTableHeader &h : headers) {
        // Set for each product before its tables are made; the guard above restores the old count
        // afterwards.
        params.CountInZakaz = h.Count;
        QString error;
        std::unique_ptr<IDrawingSource> source = DrawingMakerHost().OpenModelFile(h.Path, error);
        if (!source) {
            // Stored exactly as FullName gave it, since the information tables look models up by
            // that text; only the message shows native separators.
            unreadPaths.insert(h.Path);
            // The reason in the words the drawing run gives for the same file.
            unread << QDir::toNativeSeparators(h.Path) + QStringLiteral(": ") +
                          FileReadFailureText(h.Path, EReadError(error));
            continue;
        }
        ++read;
        const size_t before = tables.size();
        // This maker points to the product while a separate local maker does the work. The inner
        // block ends that maker before the source it uses is released.
        SetSource(source.get());
        {
            TDrawingMaker maker;
            maker.SetSource(source.get());
            maker.MakeDeliveryTables(tables);
        }
        h.Name = source->Article() ? source->Article()->Name() : QString();
        // The growth of the shared list is the product's share: 5 tables before and 8 after give
        // 3.
        h.CountTable = int(tables.size() - before);
        // The source is destroyed at the end of this pass, so the pointers into it are cleared
        // first; the guard restores the held ones after the loop.
        FSource = nullptr;
        FModel = nullptr;
        FArticle = nullptr;
    }

    // One word for every model left out, once the run is over.
    if (!unread.isEmpty())
        DrawingMakerHost().ShowMessage(TranslateText("Изделия пропущены: не удалось прочитать файлы моделей") +
                                       QChar('\n') + unread.join(QChar('\n')));
    // Without a product the list would be the project's tables alone.
    if (read == 0)
        return;

    // Must come before the project's tables are inserted: stamping counts from index 0 and would
    // give the first product's headings to the project's tables.
    delivery::StampTables(tables, headers, ProjectOrder, projectName, isDrawMaterial);
    size_t projectTables = 0;
    if (isFormStructureProject && ProjectFile) {
        // Signs not carried down, counts as the lists hold them.
        const bool plain = expanded && ProjectFile->CreateListAllFiles(false, QString(), false, true);
        projectTables = size_t(delivery::InsertProjectTables(tables, *ProjectFile, plain, projectName, unreadPaths));
    }

    // --- output ---
    std::shared_ptr<ILibrary> library;
    // Opens the library at the set path or creates it when no file is there. A null library from
    // here on sends sheets to windows and the workbook to disk.
    if (params.ProjectDrawings && !params.LibPath.isEmpty()) {
        library = QFileInfo::exists(params.LibPath) ? GetLibManager().OpenLibrary(params.LibPath, false)
                                                    : GetLibManager().CreateLibrary(params.LibPath);
        if (library)
            library->SetActivePath(params.ActivePath);
    }
    const QString folder = TextFolder();

    FSpecifDrawingObj.Child3D_UID = 0;
    FSpecifDrawingObj.FurnInfo = nullptr;
    FSpecifDrawingObj.DrawingObjType = dotSpecific;
    // Makes one sheet from the tables in [First, Last) and saves it to the library under Name, or
    // shows it in a window when there is none. The tables are assigned to the sheet's own, so the
    // originals remain usable for the text and workbook output.
    auto putSheet = [&](const QString &Name, size_t First, size_t Last) {
        TSheetList sheets;
        sheets.DrawingObj = &FSpecifDrawingObj;
        sheets.SetTablesInBlocks(sp.TablesInBlocks);
        auto sheet = std::static_pointer_cast<TSpecificSheet>(sheets.NewSheet(listName, false));
        for (size_t i = First; i < Last; ++i) {
            auto t = std::static_pointer_cast<TSpecificTable>(sheet->NewTable());
            t->Assign(*tables[i].Table);
            // Column kinds and the format are set separately after Assign and before DrawAction,
            // which draws the sheet.
            t->ColKinds = tables[i].Table->ColKinds;
            t->ColumnAdapter = tables[i].Format;
        }
        sheet->DrawAction();
        if (library)
            sheet->SaveToLibrary(*library, Name);
        else
            sheet->CreateWindow(Name);
    };

    // Writes the outputs that are split by product; the single-file variants follow after the
    // loop.
    for (const TDeliveryGroup &g : delivery::Groups(tables, headers, projectTables)) {
        if (sp.HasFileFormat(ffLDW) && !sp.OutPutLDWinOneFile)
            putSheet(g.Name, g.First, g.Last);
        // All tables of a group share one file name, list name plus group name. The flag is false
        // for the group's first table and true for the following ones.
        if (sp.HasFileFormat(ffTXT) && !sp.OutPutTXTinOneFile)
            for (size_t i = g.First; i < g.Last; ++i)
                TTableSpecifExport::SaveToTXT(*tables[i].Table, library.get(), QString(), i > g.First,
                                              folder + listName + QChar('_') + g.Name + QStringLiteral(".txt"));
    }
    if (sp.HasFileFormat(ffLDW) && sp.OutPutLDWinOneFile && !tables.empty())
        putSheet(listName, 0, tables.size());

    if (sp.HasFileFormat(ffXLS) && !tables.empty()) {
        // Writes every table into one workbook and reports success only if the writer noted no
        // error.
        auto writeAll = [&tables](TSaveToXLS &Xls) {
            for (const TSpecifTableEntry &e : tables)
                Xls.Save(*e.Table);
            return !Xls.IsError;
        };
        // With saving to the library off the workbook goes to disk only; txtsmToLibrary sends it
        // to an open library only, and txtsmToAll to both.
        const bool toLib = set.SaveToLibrary && (set.TxtSaveMode == txtsmToLibrary || set.TxtSaveMode == txtsmToAll);
        // Bound for a library that is not open, the workbook goes to disk.
        const bool toDisk = !set.SaveToLibrary || set.TxtSaveMode != txtsmToLibrary || !library;
        if (toLib && library) {
            // A new file of our own in the temporary folder, gone once added.
            QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/DeliveryXXXXXX.xlsx"));
            if (tmp.open()) {
                // Opening creates the file and fixes its unique name; it is closed so that the
                // workbook writer can open it by that name. The object stays in scope until the
                // library has added the file, because its destructor deletes it.
                tmp.close();
                TSaveToXLS xls(listName, QString());
                xls.FileName = tmp.fileName();
                if (writeAll(xls) && QFile::exists(tmp.fileName())) {
                    // Library paths are joined with a backslash: active path "A" gives "A\" before
                    // the list name, and an empty path leaves the name alone.
                    QString inner = params.ActivePath;
                    if (!inner.isEmpty() && !inner.endsWith(QChar('\\')))
                        inner += QChar('\\');
                    const QString dest = inner + listName + QStringLiteral(".xlsx");
                    // An entry left by an earlier run under the same name is removed before the
                    // new one is added.
                    if (library->FileExists(dest))
                        library->DeleteFile(dest);
                    library->AddFile(tmp.fileName(), dest);
                }
            }
        }
        if (toDisk) {
            TSaveToXLS xls(listName, folder);
            writeAll(xls);
        }
    }

    if (sp.HasFileFormat(ffTXT) && sp.OutPutTXTinOneFile)
        for (size_t i = 0; i < tables.size(); ++i)
            TTableSpecifExport::SaveToTXT(*tables[i].Table, library.get(), QString(), i > 0,
                                          folder + listName + QStringLiteral(".txt"));

    // Saved once at the end, after the sheets, texts and workbook have had their chance to go in.
    if (library)
        library->Save();
}

} // namespace drawings
