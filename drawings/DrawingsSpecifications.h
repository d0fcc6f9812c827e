// The specification tables of a drawing run: rows of the drawn objects and
// of the model's fittings grouped into captioned tables, optionally one set
// per model block, and the files and sheets they are written to.
#pragma once

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecifTables.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TFurnArticle;
class TObject3D;

namespace drawings {

class IDrawingWindow;
class TMaterials;
class TOutInfoFormat;
class TSpecifObjList;

// Turns row lists into the parallel display and dBase tables, and with the
// GOST format into the .spc file (the first table creates it).
class TSpecifTablesMaker
{
public:
    TSpecifTablesMaker(TSpecifTables &ADisplay, TSpecifTables &ADBase, const TFurnArticle *AArticle);

    QString SpcFileName;
    bool SpcAppend = false;
    // The project specification: no facing tables, the delivery column sets.
    bool ProjectMode = false;

    // Panel and facing tables of the rows, split by the Specific materials
    // or for all of them together, each list sorted by SortType.
    void MakePanelTables(TSpecifObjList &Rows, const TMaterials &Materials);
    // The up to two tables of one row list L (name: the material's, or empty
    // for all materials).
    void EmitPanels(TSpecifObjList &List, const QString &MaterialName);
    // One fastener/assembly table: with sstPosit the positioned rows P (by
    // position) before the others Q (by name); P and Q are emptied.
    void EmitAssembly(const QString &Name, TSpecifObjList &P, TSpecifObjList &Q, int CountInZakaz);

private:
    void SetTitle(TSpecificTable &Table, const QString &Name) const;
    void WriteSpc(TSpecificTable &Table);

    TSpecifTables &FDisplay;
    TSpecifTables &FDBase;
    const TFurnArticle *FArticle;
};

// The header lines ("Заказ", order name), ("Изделие", product), and the
// third pair, translated labels.
void SetSpecifHeader(TSpecificTable &Table, const QString &Order, const QString &Product,
                     const QString &ThirdName, const QString &ThirdValue);

// The GOST specification editor, modal on a .spc file (a missing file opens
// it empty). On OK it lays the specification out on new sheets, taking one
// window per sheet from NewWindow (1, 2, ...) and returns true; false when
// cancelled. Its title block opens with Name (the product with its code, a
// line each) and Designation. The program installs it at start-up.
using TSpecificationEditor =
    std::function<bool(const QString &FileName, const std::function<IDrawingWindow *(int Index)> &NewWindow,
                       const QStringList &Name, const QString &Designation)>;
// An empty call leaves the run without GOST sheets.
void SetSpecificationEditor(TSpecificationEditor Value);
const TSpecificationEditor &SpecificationEditor();

} // namespace drawings
