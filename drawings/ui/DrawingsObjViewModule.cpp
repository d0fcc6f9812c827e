/*
 * Lets the drafting editor paste 3D objects through the drawing generator's view drawer. The
 * registered service offers the parameter dialog, makes a drawer and, over that same drawer, a
 * position list. Both adapters forward their calls and keep the progress handler themselves. The
 * list works on the drawer inside the paste drawer, so that one has to be alive while positions
 * are checked.
 */
#include "DrawingsObjViewModule.h"

#include "VorModelViewParamsFrame.h"

#include "draft2d/editor/DraftPasteServices.h"
#include "drawings/DrawingsObjects3DView.h"

namespace {

// The current camera's view of the pasted objects.
class TObjViewPasteDrawer : public IObjViewDrawer
{
public:
    void SetParams(const TVtModelViewParams &Params) override { FDrawer.SetParams(Params); }
    void SetOnProgress(const TFormProgressEvent &Event) override
    {
        FEvent = Event;
        // The handler is tested at each report, so an empty event simply reports nothing. The
        // callback holds this, so the adapter must stay at its address.
        FDrawer.SetOnProgress([this](double Progress, bool &Cancel, const QString &Info) {
            if (FEvent)
                FEvent(Progress, Cancel, Info);
        });
    }
    void Draw(TDesigner3D &Designer, TList3D &Objects, TMatrix4 &BaseTransform) override
    {
        BaseTransform = FDrawer.Draw(Designer, Objects);
    }
    void AlignAndDrawSPC() override { FDrawer.AlignAndDrawSPC(); }
    TOblBufer &Elements() override { return FDrawer.OblBufer(); }

    drawings::TObjViewDrawer &Drawer() noexcept { return FDrawer; }

private:
    drawings::TObjViewDrawer FDrawer{drawings::avCamera};
    TFormProgressEvent FEvent;
};

class TObjViewPastePositions : public IDrawerListPositions
{
public:
    explicit TObjViewPastePositions(drawings::TObjViewDrawer &Drawer) { FList.Add(&Drawer); }
    void SetParams(const TVtModelViewParams &Params) override { FList.SetParams(Params); }
    void SetOnProgress(const TFormProgressEvent &Event) override
    {
        FEvent = Event;
        FList.SetOnProgress([this](double Progress, bool &Cancel, const QString &Info) {
            if (FEvent)
                FEvent(Progress, Cancel, Info);
        });
    }
    void CheckNeededPositions() override { FList.CheckNeededPositions(); }

private:
    drawings::TDrawerListPositions FList;
    TFormProgressEvent FEvent;
};

class TObjViewPasteServices : public IDraftPasteServices
{
public:
    bool ShowClipboardPasteParams(TVtModelViewParams &Params) override
    {
        // The leading :: picks the free function; without it the method would call itself.
        return ::ShowClipboardPasteParams(Params);
    }
    std::unique_ptr<IObjViewDrawer> CreateObjViewDrawer() override
    {
        return std::make_unique<TObjViewPasteDrawer>();
    }
    std::unique_ptr<IDrawerListPositions> CreateDrawerListPositions(IObjViewDrawer &Drawer) override
    {
        // Only a drawer made by CreateObjViewDrawer has the inner drawer needed here; for another
        // kind the caller gets null.
        auto *d = dynamic_cast<TObjViewPasteDrawer *>(&Drawer);
        if (!d)
            return nullptr;
        return std::make_unique<TObjViewPastePositions>(d->Drawer());
    }
};

} // namespace

void RegisterObjViewModule()
{
    // Made once at start-up and kept for the run.
    static TObjViewPasteServices services;
    TDraftPasteServices::Set(&services);
}
