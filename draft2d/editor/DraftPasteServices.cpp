#include "draft2d/editor/DraftPasteServices.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

// The factories return unique_ptr to some of these interfaces, so deleting through the base relies
// on the virtual destructors.
IObjViewDrawer::~IObjViewDrawer() = default;
IDrawerListPositions::~IDrawerListPositions() = default;
ISVGImporter2D::~ISVGImporter2D() = default;
IDraftPasteServices::~IDraftPasteServices() = default;
ISVGImportService::~ISVGImportService() = default;

namespace {

void DraftPasteNotAvailable()
{
    TDialogs::MsgBox(TranslateText("Функция пока недоступна."));
}

class TDraftPasteStandIn : public IDraftPasteServices
{
public:
    bool ShowClipboardPasteParams(TVtModelViewParams &) override
    {
        DraftPasteNotAvailable();
        return false;
    }
    std::unique_ptr<IObjViewDrawer> CreateObjViewDrawer() override
    {
        DraftPasteNotAvailable();
        return nullptr;
    }
    std::unique_ptr<IDrawerListPositions> CreateDrawerListPositions(IObjViewDrawer &) override
    {
        DraftPasteNotAvailable();
        return nullptr;
    }
};

class TSVGImportStandIn : public ISVGImportService
{
public:
    std::unique_ptr<ISVGImporter2D> CreateSVGImporter(TOblBufer &) override
    {
        DraftPasteNotAvailable();
        return nullptr;
    }
};

TDraftPasteStandIn DraftPasteStandInInstance;
// Not owned: an installed object has to stay alive until Set replaces it or puts null back.
IDraftPasteServices *DraftPasteInstalled = nullptr;
TSVGImportStandIn SVGImportStandInInstance;
ISVGImportService *SVGImportInstalled = nullptr;

} // namespace

IDraftPasteServices &TDraftPasteServices::Get()
{
    return DraftPasteInstalled ? *DraftPasteInstalled : DraftPasteStandInInstance;
}

void TDraftPasteServices::Set(IDraftPasteServices *Value)
{
    DraftPasteInstalled = Value;
}

ISVGImportService &TDraftPasteServices::SVG()
{
    return SVGImportInstalled ? *SVGImportInstalled : SVGImportStandInInstance;
}

void TDraftPasteServices::SetSVG(ISVGImportService *Value)
{
    SVGImportInstalled = Value;
}
