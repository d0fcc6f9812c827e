// Sheet windows of a host for the tests of drawing runs: each keeps its
// caption, sheet and drawing information; windows closed by the run are
// recorded by caption.
#pragma once

#include "core/XBSFormat.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

class TFakeSheetWindow : public drawings::IDrawingWindow
{
public:
    explicit TFakeSheetWindow(const QString &ACaption) : Caption(ACaption), FSheet(QString(), 1.0) {}
    TOblOkn &Sheet() override { return FSheet; }
    TXBSNode &DrawingInfo() override { return FInfo; }
    QString FileName() const override { return Caption; }
    void Activate() override {}
    QString Caption;

private:
    TOblOkn FSheet;
    TXBSDoc FInfo;
};

class TFakeSheetWindows : public drawings::IDrawingWindows
{
public:
    drawings::IDrawingWindow *CreateWindow(const QString &Caption) override
    {
        Items.push_back(std::make_unique<TFakeSheetWindow>(Caption));
        return Items.back().get();
    }
    std::vector<drawings::IDrawingWindow *> Windows() override
    {
        std::vector<drawings::IDrawingWindow *> out;
        for (auto &w : Items)
            out.push_back(w.get());
        return out;
    }
    void CloseWindow(drawings::IDrawingWindow *Window) override
    {
        Closed << static_cast<TFakeSheetWindow *>(Window)->Caption;
        std::erase_if(Items, [&](auto &w) { return w.get() == Window; });
    }
    // The windows asked about; those in Keep the user keeps open.
    bool QueryCloseWindow(drawings::IDrawingWindow *Window) override
    {
        const QString caption = static_cast<TFakeSheetWindow *>(Window)->Caption;
        Asked << caption;
        return !Keep.contains(caption);
    }
    QStringList Captions() const
    {
        QStringList r;
        for (auto &w : Items)
            r << w->Caption;
        return r;
    }
    std::vector<std::unique_ptr<TFakeSheetWindow>> Items;
    QStringList Closed;
    QStringList Asked;
    QStringList Keep;
};

// A sheet window of the host: activating it makes its sheet's scale the
// current one, as the drafting windows do.
class THostSheetWindow : public TFakeSheetWindow
{
public:
    using TFakeSheetWindow::TFakeSheetWindow;
    void Activate() override { DraftState().mstb = Sheet().Items(Sheet().Count() > 1 ? 1 : 0)->MstbW; }
};

class THostSheetWindows : public TFakeSheetWindows
{
public:
    drawings::IDrawingWindow *CreateWindow(const QString &Caption) override
    {
        Items.push_back(std::make_unique<THostSheetWindow>(Caption));
        return Items.back().get();
    }
};

// A drawing run's host that answers every question with its default and
// keeps what it is told.
class TQuietMakerHost : public drawings::IDrawingMakerHost
{
public:
    QStringList Messages;
    void EnableMainWindow(bool) override {}
    int AskButtons(const QString &, const QStringList &) override { return 500; }
    bool AskYesNo(const QString &) override { return true; }
    void ShowMessage(const QString &Text) override { Messages << Text; }
};
