#pragma once

// SVG files into drafting layers: the file is read into the SVG object model,
// turned into a tree of 2D elements in millimetres with the y axis up, and
// written into a layer as lines, circles and arcs, one block per group,
// path, polyline and polygon.

#include "SVGFormat.h"

#include "geometry/Geometry2DElemList.h"

#include <memory>

class ISVGImportService;
class TOblBufer;

class TSVGCustomImporter
{
public:
    TSVGCustomImporter();
    virtual ~TSVGCustomImporter();
    TSVGCustomImporter(const TSVGCustomImporter &) = delete;
    TSVGCustomImporter &operator=(const TSVGCustomImporter &) = delete;

    // Reads the file and runs the import step with the drawing of drafting
    // elements switched off. Any failure on the way gives false: the whole
    // file is read before anything is written, so the target gets nothing.
    bool LoadFromFile(const QString &AFileName);

    // Quality 0..100 of the polylines of cubic segments (50 as created).
    double Quality() const noexcept { return FQuality; }
    void SetQuality(double AQuality) noexcept { FQuality = AQuality; }

    TSVGRoot &SVGRoot() noexcept { return *FSVGRoot; }
    // The elements of the last import: a nested list per container, tagged
    // with its name.
    const T2DElemList &List() const noexcept { return FList; }

protected:
    // Fills FList from FSVGRoot.
    virtual void Import();
    // Around the import: what a failure must take back.
    virtual void BeginImport() {}
    virtual void AbortImport() {}

    TNativeXml FDoc;
    std::unique_ptr<TSVGRoot> FSVGRoot;
    T2DElemList FList;
    double FQuality = 50;

private:
    void ImportContainer(const TSVGGroup &Group, const T2DMatrix &Map, T2DElemList &Target);
};

class TSVGImporter2D : public TSVGCustomImporter
{
public:
    // AList: the layer that receives the result (not owned).
    explicit TSVGImporter2D(TOblBufer *AList);

protected:
    void Import() override;
    void BeginImport() override;
    void AbortImport() override;

private:
    TOblBufer *FOutList;
    int FCountBefore = 0;
};

// The drafting editor's SVG import service: importers of this unit over a
// buffer. One stateless object for the whole program.
ISVGImportService &SVGImportService();
