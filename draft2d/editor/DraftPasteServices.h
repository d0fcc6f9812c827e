// What the drafting editor's paste and import commands ask of the drawing
// modules above it: the projection of 3D objects pasted from the clipboard
// (a view drawer for the current camera, the position-leader drawer and the
// dialog of paste parameters) and the import of SVG drawings.
//
// The drawing modules install the factories at start-up, before any window
// exists. Until then a stand-in answers: it tells the user "Функция пока
// недоступна." (translated) and gives nothing, so the paste ends without
// adding anything. Main thread only.
#pragma once

#include "core/ui/VorProgress.h"

#include <QString>

#include <memory>

class TDesigner3D;
class TList3D;
class TOblBufer;
class TVtModelViewParams;
struct TMatrix4;

// Projects 3D objects, with hidden lines removed, as seen by the designer's
// current camera, into drafting elements of its own buffer.
class IObjViewDrawer
{
public:
    virtual ~IObjViewDrawer();
    // The view parameters (a copy is kept).
    virtual void SetParams(const TVtModelViewParams &Params) = 0;
    // Called with the progress of Draw, CheckNeededPositions and
    // AlignAndDrawSPC; setting its Cancel stops the work.
    virtual void SetOnProgress(const TFormProgressEvent &Event) = 0;
    // Projects Objects (built, in Designer's model) into Elements().
    // BaseTransform receives the transform from model to sheet coordinates
    // (row vectors: the projection of the model origin is its row 3).
    virtual void Draw(TDesigner3D &Designer, TList3D &Objects, TMatrix4 &BaseTransform) = 0;
    // Places and draws the position leaders decided by a position drawer.
    virtual void AlignAndDrawSPC() = 0;
    // The elements drawn so far; the caller moves them out.
    virtual TOblBufer &Elements() = 0;
};

// Decides which objects of its drawers get position leaders.
class IDrawerListPositions
{
public:
    virtual ~IDrawerListPositions();
    virtual void SetParams(const TVtModelViewParams &Params) = 0;
    virtual void SetOnProgress(const TFormProgressEvent &Event) = 0;
    virtual void CheckNeededPositions() = 0;
};

// Reads an SVG drawing into drafting elements of the buffer it was made over.
class ISVGImporter2D
{
public:
    virtual ~ISVGImporter2D();
    // The approximation accuracy of curves (0..100, 50 by default).
    virtual void SetAccuracy(double Value) = 0;
    // True when the file was read.
    virtual bool LoadFromFile(const QString &FileName) = 0;
};

class IDraftPasteServices
{
public:
    virtual ~IDraftPasteServices();
    // The modal dialog "Параметры вставки" over Params; true when confirmed.
    virtual bool ShowClipboardPasteParams(TVtModelViewParams &Params) = 0;
    // A view drawer for the current-camera view; null when unavailable.
    virtual std::unique_ptr<IObjViewDrawer> CreateObjViewDrawer() = 0;
    // A position drawer over Drawer (which outlives it); null when unavailable.
    virtual std::unique_ptr<IDrawerListPositions> CreateDrawerListPositions(IObjViewDrawer &Drawer) = 0;
};

class ISVGImportService
{
public:
    virtual ~ISVGImportService();
    // An importer writing into Buffer (which outlives it); null when unavailable.
    virtual std::unique_ptr<ISVGImporter2D> CreateSVGImporter(TOblBufer &Buffer) = 0;
};

// The installed factories (the 3D paste's and the SVG import's, installed
// each by its own module); null puts the stand-in back. The caller keeps
// ownership of what it installs.
struct TDraftPasteServices
{
    static IDraftPasteServices &Get();
    static void Set(IDraftPasteServices *Value);
    static ISVGImportService &SVG();
    static void SetSVG(ISVGImportService *Value);
};
