// Older drafting sheets of 2D furniture turned into 3D furniture models:
// panels with their bands, facings and grooves, bent panels, raised-panel
// inserts, blocks and assemblies, lights, the sheet's estimate and the
// fasteners joining the panels.
//
// One pass over the sheet in document order makes every panel and remembers
// which legacy panel made which 3D panel; a second pass over the fasteners of
// the converted panels places them, since a joint needs both its panels.
#pragma once

#include "render/window/Child3D.h"

#include "furniture/Fasteners.h"

#include <QByteArray>

#include <memory>
#include <vector>

class T3DObjectList;
class TBlockM;
class TKrepeg;
class TOblBufer;
class TOblOkn;
class TObject3D;
class TFastenerImporter;

// A library fastener built during one conversion, with the legacy fastener
// it was built from.
class TCachedFastener : public TFastener
{
public:
    TCachedFastener();
    ~TCachedFastener() override;

    TKrepeg *Data() const noexcept { return FData.get(); }
    void SetData(std::unique_ptr<TKrepeg> AValue);

private:
    std::unique_ptr<TKrepeg> FData;
};

// The library fasteners of one conversion; owns them.
class TFastenersCache
{
public:
    TFastenersCache();
    ~TFastenersCache();

    int Count() const noexcept { return int(FItems.size()); }
    TCachedFastener *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TCachedFastener *Add(T3DPtr<TCachedFastener> Item);
    // The first fastener built from a legacy fastener of the same name,
    // kind, number of values and values within 0.001; null when none.
    TCachedFastener *Find(const TKrepeg &Src) const;

    // Look-ups and hits, for reports.
    int Lookups() const noexcept { return FLookups; }
    int Hits() const noexcept { return FHits; }

private:
    std::vector<T3DPtr<TCachedFastener>> FItems;
    mutable int FLookups = 0;
    mutable int FHits = 0;
};

class TLDWImporter : public ILDWImporter
{
public:
    TLDWImporter();
    ~TLDWImporter() override;
    TLDWImporter(const TLDWImporter &) = delete;
    TLDWImporter &operator=(const TLDWImporter &) = delete;

    // The whole sheet: its estimate, then every work layer of every drawing
    // view (renamed view + " " + layer on the way), each into a layer object
    // of Dest when there are several. True when a layer was converted. A
    // panel of an unknown type ends the conversion with false and LastError
    // "Invalid panel type"; what was made stays in Dest.
    bool Convert(TOblOkn &Src, T3DObjectList *Dest);
    // One layer straight into Dest.
    bool Convert(TOblBufer &Src, T3DObjectList *Dest);
    // The elements of one layer into Dest.
    void ConvertList(TOblBufer &Src, T3DObjectList *Dest);

    const QByteArray &EstimateDataText() const noexcept { return FEstimateData; }
    // Why the last conversion failed; empty when it did not.
    const QString &LastError() const noexcept { return FLastError; }
    bool AllowedReflection() const noexcept { return FAllowedReflection; }
    int MaxCuts() const noexcept { return FMaxCuts; }
    void SetMaxCuts(int AValue) noexcept { FMaxCuts = AValue; }
    TFastenersCache &FastCache() const noexcept { return *FFastCache; }

    // The 3D window's converter.
    bool Available() const override { return true; }
    bool Convert(TOblOkn &Src, TModel3D *Model) override;
    QByteArray EstimateData() const override { return FEstimateData; }

    // Seconds spent in the panel pass and in the fastener pass of the last
    // conversion, for reports.
    double PanelPassSeconds() const noexcept { return FPanelSeconds; }
    double FastenerPassSeconds() const noexcept { return FFastenerSeconds; }

private:
    bool ConvertLayers(std::vector<TOblBufer *> &Layers);
    void ConvertPanel(TBlockM &M, T3DObjectList *Dest);
    void ConvertBentPanel(TBlockM &M, T3DObjectList *Dest);
    void ConvertFasteners();
    void Finish();

    T3DObjectList *FDest = nullptr;
    std::vector<TBlockM *> FBlockMList;
    std::vector<TObject3D *> FPanelList;
    std::unique_ptr<TFastenerImporter> FFastenerImp;
    std::unique_ptr<TFastenersCache> FFastCache;
    QByteArray FEstimateData;
    QString FLastError;
    bool FAllowedReflection = false;
    int FMaxCuts = 0;
    double FPanelSeconds = 0;
    double FFastenerSeconds = 0;
};

// Makes an importer, converts Src into Dest and frees it.
bool LDWToQ3D(TOblOkn &Src, T3DObjectList *Dest);

// The program's converter for the 3D window (installed at start-up).
std::unique_ptr<ILDWImporter> CreateLDWImporter();
