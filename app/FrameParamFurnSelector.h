// A labelled choice of one parametric fitting from the fittings database: a
// list of the database's fittings of the wanted kinds, sorted by their text,
// and a button that shows the chosen one's parameters. The frame keeps its own
// copy of the choice; a choice the database no longer holds is listed as a
// marked extra entry instead of being lost. The list follows every save and
// every reload of the database.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/ParamFurn.h"

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;
class TFurnSelectorListener;

class TFrmParamFurnSelector : public TFrame, public IEnabledPreview
{
    Q_OBJECT
public:
    // Told the new choice (the frame's copy, or null) after every fill and pick.
    using TFrmParamFurnSelectorChange = std::function<void(TParamFurnCustom *AFurn)>;
    // Whether a fitting of the database may be offered.
    using TFrmParamFurnSelectorValidProc = std::function<bool(TParamFurnCustom *AFurn)>;

    Q_INVOKABLE explicit TFrmParamFurnSelector(QWidget *parent = nullptr);
    ~TFrmParamFurnSelector() override;

    // The frame's copy of the choice, or null; a caller that keeps it longer
    // takes its own copy.
    TParamFurnCustom *Selected() const noexcept { return FSelected.get(); }
    // Keeps a copy of AValue (null: none) and fills the list.
    void SetSelected(const TParamFurnCustom *AValue);
    // The kinds offered (none at first). A new set drops a choice of a kind it
    // does not hold and fills the list; the same set again does nothing.
    const TParamFurnTypes &Filter() const noexcept { return FFilter; }
    void SetFilter(const TParamFurnTypes &AValue);
    // The test each database fitting passes to be offered (none: all); setting
    // it fills the list.
    void SetOnValidProc(TFrmParamFurnSelectorValidProc AValue);
    // Setting it fills nothing.
    TFrmParamFurnSelectorChange OnChangeItem;

    // Calls OnChangeItem with the choice.
    void Change();
    // The parameter button stays usable inside a locked door frame.
    void EnabledPreview() override;
    // The database was saved or reloaded: its fittings are new objects.
    void FurnDBUpdated();
    // The first item from 1 on holding a fitting stored alike to Furn; -1 for
    // null or none.
    int IndexOfFurn(const TParamFurnCustom *Furn) const;
    // The fitting of a list item (the database's, or the frame's extra entry);
    // null for item 0 and outside the list.
    TParamFurnCustom *ItemFurn(int Index) const;

    void GTTranslate() override;

    QLabel *LabelParam = nullptr;
    QComboBox *ComboBox = nullptr;
    QToolButton *SpeedButtonInfo = nullptr;

public slots:
    void ComboBoxChange();
    void SpeedButtonInfoClick();

private:
    void FillComboBox();
    void DoFillComboBox();
    void UpdateInfoButton();
    void AddItem(const QString &Text, TParamFurnCustom *Furn, int At = -1);

    std::unique_ptr<TParamFurnCustom> FSelected;
    std::unique_ptr<TParamFurnCustom> FEmptyFurn;
    TParamFurnTypes FFilter;
    TFrmParamFurnSelectorValidProc FOnValidProc;
    // The fitting of each list item, in list order (not owned; item 0 none).
    std::vector<TParamFurnCustom *> FItemFurns;
    std::shared_ptr<TFurnSelectorListener> FListener;
    // A fill runs; a notice that comes meanwhile asks for one more.
    bool FFilling = false;
    bool FRefill = false;
};
