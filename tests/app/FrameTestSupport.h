// Fakes for the door frames' tests: message boxes that are recorded and
// answered from a script, and the library choosers and band conversion
// answered from queues. Each fake is installed for the lifetime of its object.
#pragma once

#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsLibs.h"
#include "doors/DoorsClasses.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnParts.h"
#include "furniture/ParamFastenerKinds.h"

#include "NullDialogs.h"

#include <QStringList>
#include <QTableWidget>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct TRecordedBox
{
    QString Text;
    TMsgDlgType DlgType;
    bool ShowCheck;
};

class TRecordingDialogs : public TNullDialogsUI
{
public:
    TRecordingDialogs() { FPrev = TDialogs::SetUI(this); }
    ~TRecordingDialogs() override { TDialogs::SetUI(FPrev); }

    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Boxes.push_back({Box.Text, Box.DlgType, Box.ShowCheck});
        Checked = false;
        if (!Answers.empty()) {
            Result = Answers.front();
            Answers.pop_front();
        } else {
            Result = Box.Buttons.empty() ? mrOk : Box.Buttons.front().Result;
        }
        return true;
    }

    std::vector<TRecordedBox> Boxes;
    std::deque<int> Answers;

private:
    IDialogsUI *FPrev = nullptr;
};

// The library's choosers: each call takes the next scripted answer (none:
// cancelled); a call marked to fail raises the library's error, and with Raise
// set every call runs it first (to throw whatever a test needs).
class TFakeMaterialChoosers : public IMaterialChoosers
{
public:
    TFakeMaterialChoosers() { TDoorFrameServices::SetMaterials(this); }
    ~TFakeMaterialChoosers() override { TDoorFrameServices::SetMaterials(nullptr); }

    QString SelectFurnMaterial() override
    {
        ++ItemCalls;
        if (Raise)
            Raise();
        if (Items.empty())
            return QString();
        const QString s = Items.front();
        Items.pop_front();
        return s;
    }
    std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int Flag) override
    {
        SheetFlags.push_back(Flag);
        if (Raise)
            Raise();
        std::shared_ptr<IFurnMaterial> m = std::move(Sheet);
        Sheet.reset();
        return m;
    }
    std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &Options) override
    {
        ButtOptions.push_back(Options);
        if (Raise)
            Raise();
        if (FailButt)
            throw ECompanionLibError(QStringLiteral("Библиотека Tessick не найдена"));
        std::shared_ptr<IButtMaterial> b = std::move(Butt);
        Butt.reset();
        return b;
    }

    std::deque<QString> Items;
    int ItemCalls = 0;
    std::shared_ptr<IFurnMaterial> Sheet;
    std::vector<int> SheetFlags;
    std::shared_ptr<IButtMaterial> Butt;
    std::vector<TButtSelectOptions> ButtOptions;
    bool FailButt = false;
    std::function<void()> Raise;
};

// Takes the band material's name, thickness, allowance and undercut.
class TFakeButtConverter : public IButtConverter
{
public:
    TFakeButtConverter() { TDoorFrameServices::SetButts(this); }
    ~TFakeButtConverter() override { TDoorFrameServices::SetButts(nullptr); }

    void ConvertButt(TFurnButt &Butt, const IButtMaterial &Src, TFurnPanel *Panel) override
    {
        ++Calls;
        PanelGiven = PanelGiven || Panel;
        Butt.SetMaterial(Src.Name());
        Butt.SetThickness(Src.Thickness());
        Butt.SetAllowance(Src.Allowance());
        Butt.SetClipPanel(Src.ClipPanel() == bcmClip);
    }

    int Calls = 0;
    bool PanelGiven = false;
};

inline std::shared_ptr<IButtMaterial> MakeButtMaterial(const QString &Name, double Thickness, TButtClipMode Clip,
                                                       double Allowance = 0)
{
    auto b = std::make_shared<TTempButtMaterial>(Name);
    b->SetThickness(Thickness);
    b->SetClipPanel(Clip);
    b->SetAllowance(Allowance);
    return b;
}

// The texts of a grid's row, column by column.
using TGridRow = std::vector<QString>;

inline TGridRow GridRow(const QTableWidget *Grid, int R)
{
    TGridRow r;
    for (int c = 0; c < Grid->columnCount(); ++c)
        r.push_back(Grid->item(R, c) ? Grid->item(R, c)->text() : QString());
    return r;
}

inline void RegisterFrameTestClasses()
{
    RegisterDoorClasses();
    RegisterParamFastenerKinds();
}
