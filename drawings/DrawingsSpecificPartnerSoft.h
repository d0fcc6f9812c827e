// The product export for a partner's production program: the costing answers
// ("PSDataExchange") of the costing library, the export document "Проект"
// that describes one product with its parts, assemblies, fittings, nested
// containers and their costing, and the extended specification workbook
// priced by materials.
//
// Every number is written with a point as the decimal mark whatever the
// process locale: the writers format by themselves and nothing global
// changes during an export.
#pragma once

#include "platform/NativeXml.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IEstimate;
class IHostMainWindow;
class ILibrary;
class T3DObjectList;
class TDesigner3D;
class TFurnArticle;
class THoleDrilling;
class TObject3D;
class TStream;

namespace drawings {

class TCreateDrawingsParams;
class TDrawingObj;

// ---------------------------------------------------------------------------
// Costing answers

// A material of a costing answer.
class TPSDataExchangeMaterial
{
public:
    int32_t ID = 0;
    QString Name, Code, MatType;
    // The quantity as the costing library wrote it.
    QString CountStr;
    QString EdIzm;
    // Read, never written back.
    double Length = 0, Width = 0;
    double Price = 0, Cost = 0, Coef = 0;
    // Written only for a panel's material; never read.
    double Thickness = 0;
    QString ModeRound;
    double ValueRound = 0;
    QString ClassM, Sync_External, Note;
    bool isPanel = false;

    void LoadFrom(const TXmlNode &Node);
    // The values as children of Node.
    void WriteTo(TXmlNode Node) const;
};

class TPSDataExchangeMaterials
{
public:
    explicit TPSDataExchangeMaterials(bool AIsAttend) : FIsAttend(AIsAttend) {}
    bool IsAttend() const noexcept { return FIsAttend; }
    int Count() const noexcept { return int(FItems.size()); }
    TPSDataExchangeMaterial &Items(int Index) const { return *FItems.at(size_t(Index)); }
    TPSDataExchangeMaterial &Add();
    void Clear() noexcept { FItems.clear(); }
    // One material per child of Node, whatever the child's name.
    void LoadFrom(const TXmlNode &Node);
    // One child per material: "СопутствующийМатериал" for attendant
    // materials, else "Материал".
    void WriteTo(TXmlNode Node) const;

private:
    bool FIsAttend;
    std::vector<std::unique_ptr<TPSDataExchangeMaterial>> FItems;
};

// A piece-work operation of a costing answer.
class TPSDataExchangeOper
{
public:
    QString Name, Code, CountStr, EdIzm;
    double Price = 0, Cost = 0, Labor = 0;
    QString ModeRound;
    double ValueRound = 0;
    QString ClassO, Sync_External, Note;

    void LoadFrom(const TXmlNode &Node);
    void WriteTo(TXmlNode Node) const;
};

class TPSDataExchangeOpers
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TPSDataExchangeOper &Items(int Index) const { return *FItems.at(size_t(Index)); }
    TPSDataExchangeOper &Add();
    void Clear() noexcept { FItems.clear(); }
    void LoadFrom(const TXmlNode &Node);
    // One child per operation, named ChildName ("СдельнаяОперация" unless told).
    void WriteTo(TXmlNode Node, QByteArrayView ChildName = "СдельнаяОперация") const;

private:
    std::vector<std::unique_ptr<TPSDataExchangeOper>> FItems;
};

// One costing answer: root "PSDataExchange" with "Materials", "Opers",
// "AttendMaterials" and "Price".
class TPSDataExchange
{
public:
    TPSDataExchangeMaterials FMaterials{false};
    TPSDataExchangeOpers FOpers;
    TPSDataExchangeMaterials FAttendMaterials{true};
    // Kept exactly as received.
    QString FPrice;

    // An empty text leaves everything as it is; otherwise the three lists and
    // the price are read anew (a missing list reads as empty). EReadError for
    // a text that is no XML document.
    void LoadFromString(const QString &Value);
    QString WriteToString() const;
};

// Number texts of the export: at most three decimals, no trailing zeros, no
// thousands separator, a point ("0.###").
QString PSFormatMeasure(double Value);
// A quantity text with its decimal commas made points.
QString PSNormalizeCount(const QString &Value);

// ---------------------------------------------------------------------------
// The export

// What one export describes: the 3D window's designer, model, article and
// estimate data, and the main window's interface for the costing library.
struct TPSExportSource
{
    TDesigner3D *Designer = nullptr;
    T3DObjectList *Model = nullptr;
    TFurnArticle *Article = nullptr;
    // The model's estimate data (UTF-8 text).
    QByteArray EstimateData;
    // Handed to the costing library when given.
    IHostMainWindow *HostMainWindow = nullptr;
};

class TPSExporter
{
public:
    // Params: the drawing settings the export reads (order count, the active
    // set's storage, the external XML node, the developer's name).
    explicit TPSExporter(TCreateDrawingsParams &Params);
    ~TPSExporter();
    TPSExporter(const TPSExporter &) = delete;
    TPSExporter &operator=(const TPSExporter &) = delete;

    // Writes the document "Проект" of the source's product and stores it:
    // to FileName, or into DrawingsLibrary's active folder, or both, by the
    // active set's storage switches. The costing link is released once, also
    // after an error. False when Cancelled stopped it: nothing is stored.
    bool ExportToFile(const TPSExportSource &Source, THoleDrilling *AHoleDrilling, const QString &FileName,
                      ILibrary *DrawingsLibrary);
    // The same document, kept in memory, priced by materials into the
    // workbook FileName (".xlsx"); false, nothing written, when cancelled.
    bool ExportToXLSFile(const TPSExportSource &Source, THoleDrilling *AHoleDrilling, const QString &FileName,
                         ILibrary *DrawingsLibrary);

    // Asked before every object and container the document takes (each may
    // wait for the costing link): true stops the export.
    std::function<bool()> Cancelled;

    // The document of the last export (its root "Проект").
    TNativeXml *Document() const noexcept { return FDoc.get(); }

    // The costing link of the running export (may be null).
    void RequestCosting(TDrawingObj &DrawingObj, TPSDataExchange &Exchange);
    // The request document of a drawing object as RequestCosting sends it.
    QByteArray MakeRequest(TDrawingObj &DrawingObj);

    // The type name of an object ("Панель", "Сборка" ...; empty for kinds
    // the table does not know).
    static QString ObjectTypeName(const TObject3D *Obj);
    // The text of an animated block's type ("Нет" ... "Фасад"; empty
    // outside 0..11).
    static QString LumetTypeName(int LumetType);
    // An object or material name split at its first carriage return into the
    // name and the code, both trimmed.
    static void SplitNameCode(const QString &Full, QString &Name, QString &Code);
    // Whether the object is costed and written as a container.
    static bool IsContainer(const TObject3D *Obj);

private:
    struct TImpl;
    friend struct TImpl;
    void BuildDocument(const TPSExportSource &Source, THoleDrilling *AHoleDrilling);
    void OpenLink(const TPSExportSource &Source);
    void CloseLink() noexcept;
    void WriteRequest(TDrawingObj &DrawingObj, TStream &Stream);

    TCreateDrawingsParams &FParams;
    std::unique_ptr<TNativeXml> FDoc;
    const TPSExportSource *FSource = nullptr;
    THoleDrilling *FHoleDrilling = nullptr;
    std::shared_ptr<IEstimate> FEstimate;
    bool FEstimateSended = false;
};

// ---------------------------------------------------------------------------
// The extended specification workbook

// One summed material row.
struct TXmlMaterial
{
    QString Name;
    double Count = 0;
    QString UnitsOfMeasurement;
    double Price = 0;
};

// The rows of the workbook as data: the product, the date, then sections
// (a heading or none) with their material rows.
struct TSpecificXLSRow
{
    enum TKind : uint8_t { rkHeading, rkMaterial };
    TKind Kind = rkMaterial;
    QString Name;
    // Heading: the semi-finished product's count (0: none shown). Material:
    // the summed quantity.
    double Count = 0;
    QString Units;
    double Price = 0;
    // Heading: the section's total; material: price × quantity.
    double Cost = 0;
};

class TSpecificXMLtoXLS
{
public:
    // The product's name and the rows below the header, from the document
    // root "Проект".
    void Fill(const TXmlNode &Root);
    // Fills and writes the workbook (through a temporary file: a failed write
    // keeps an old file). EFCreateError when it cannot be written.
    void Convert(const TXmlNode &Root, const QString &FileName);

    QString ProductName;
    std::vector<TSpecificXLSRow> Rows;

private:
    void WriteSection(const TXmlNode &X, bool IsModel);
    void Write(const QString &FileName) const;
};

} // namespace drawings
