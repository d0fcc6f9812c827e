// The delivery list of a project: every model of a project list (nested
// projects expanded, counts multiplied) opened without a window, its
// specification tables made with the delivery column sets, stamped with the
// product's data and written as sheets, text and spreadsheet files, optionally
// preceded by the project's structure and information tables.
#pragma once

#include "drawings/DrawingsMaker.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TDesigner3D;
class TProjectFile;

namespace drawings {

// One product of the list, in project order.
struct TTableHeader
{
    QString Path;      // the model file's full name
    QString Name;      // the article's name
    QString Sign;      // the designation in the project
    int Count = 1;     // how many the project holds
    int CountTable = 0;   // the tables the product produced
};

// A model file read by the kernel's reader into a designer of its own: the
// 3D document of a product when no window shows it.
class TModelFileSource : public IDrawingSource
{
public:
    TModelFileSource();
    ~TModelFileSource() override;

    // Reads a native model file or a model XML file; false with the reason
    // in Error when it can not be opened or read.
    bool Open(const QString &FileName, QString &Error);

    TModel3D *Model() override;
    TFurnArticle *Article() override;
    int UID() const override { return 0; }
    bool IsWindow() const override { return false; }
    bool SaveModel(const QString &FileName) override;
    QString ModelFileName() const override { return FFileName; }

private:
    std::unique_ptr<TDesigner3D> FDS;
    QString FFileName;
    T3DPtr<TFurnArticle> FArticle;
};

// A run of consecutive tables written under one name: [First, Last).
struct TDeliveryGroup
{
    size_t First = 0;
    size_t Last = 0;
    QString Name;
};

// The steps of TDrawingMaker::MakeDeliveryList, each on the table list.
namespace delivery {

// The name a list or group text takes before it names a file, a sheet or a
// library entry: no separators or characters a file name can not hold, and
// never a name of dots alone.
QString CleanName(const QString &Name);

// Clears every table's caption and header lines, sets its block name to its
// product's name and gives the delivery tables their headings: the product
// header lines on the first table of a product, then the group heading.
// Headers[i] owns its CountTable consecutive tables from the front. Unless
// DrawMaterial, a material in the panel tables shows only on the first row
// of a run of equal names, across tables.
void StampTables(TSpecifTables &Tables, const std::vector<TTableHeader> &Headers, const QString &ProjectOrder,
                 const QString &ProjectName, bool DrawMaterial);

// Inserts at the front the information tables of the project and of each
// nested one (a nested project at depth d at position d), then the structure
// table at position 0. Expanded: the project's list could be expanded; the
// structure table then lists every entry. Gives the number of tables added.
int InsertProjectTables(TSpecifTables &Tables, TProjectFile &Project, bool Expanded, const QString &ProjectName,
                        const QSet<QString> &Unread = {});

// The groups the output writes: each project table alone, named by its table
// name, then each product's own tables, named after the product.
std::vector<TDeliveryGroup> Groups(const TSpecifTables &Tables, const std::vector<TTableHeader> &Headers,
                                   size_t ProjectTables);

} // namespace delivery

} // namespace drawings
