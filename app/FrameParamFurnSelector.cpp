#include "app/FrameParamFurnSelector.h"

#include "app/DoorKernel.h"
#include "app/FormFurnPreview.h"
#include "app/FrameParamValue.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/VorParamsLibs.h"
#include "doors/ParamFurnCache.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <numeric>

// The cache keeps its listeners alive; the frame may go first, so the cache
// holds this stand-in, which the frame detaches when it is destroyed.
class TFurnSelectorListener : public IFurnDBUpdater
{
public:
    explicit TFurnSelectorListener(TFrmParamFurnSelector *AOwner) : Owner(AOwner) {}
    void FurnDBUpdated() override
    {
        if (Owner)
            Owner->FurnDBUpdated();
    }
    TFrmParamFurnSelector *Owner;
};

namespace {

// Stored forms differ when these do; comparing them first spares serialising
// every fitting of a long list for each fill.
bool MaybeEqual(const TParamFurnCustom *A, const TParamFurnCustom *B)
{
    return A->FurnType() == B->FurnType() && A->Color() == B->Color() && A->Material() == B->Material() &&
           A->metaObject() == B->metaObject();
}

bool SameTypes(const TParamFurnTypes &A, const TParamFurnTypes &B)
{
    for (int t = 0; t <= TParamFurnCustom::LastType; ++t)
        if (A.Contains(t) != B.Contains(t))
            return false;
    return true;
}

// Kinds with no parameters worth a look.
bool HasNoParamsToShow(const TParamFurnCustom *Furn)
{
    switch (Furn->FurnType()) {
    case TParamFurnCustom::pftRodHolder:
    case TParamFurnCustom::pftStop:
    case TParamFurnCustom::pftPozitioner:
        return true;
    default:
        return false;
    }
}

} // namespace

TFrmParamFurnSelector::TFrmParamFurnSelector(QWidget *parent)
    : TFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelParam = NewParamLabel(this);
    ComboBox = new QComboBox(this);
    ComboBox->setObjectName(QStringLiteral("ComboBox"));
    ComboBox->setEditable(false);
    // A long name is cut short in the box and shown whole in its hint.
    ComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox->setMinimumContentsLength(12);
    ComboBox->view()->setTextElideMode(Qt::ElideRight);
    LabelParam->setBuddy(ComboBox);
    SpeedButtonInfo = new QToolButton(this);
    SpeedButtonInfo->setObjectName(QStringLiteral("SpeedButtonInfo"));
    SpeedButtonInfo->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    SpeedButtonInfo->setAutoRaise(true);
    SpeedButtonInfo->setToolTip(QStringLiteral("Просмотр параметров"));
    SpeedButtonInfo->setEnabled(false);
    layout->addWidget(LabelParam);
    layout->addWidget(ComboBox, 1);
    layout->addWidget(SpeedButtonInfo);
    connect(ComboBox, &QComboBox::activated, this, &TFrmParamFurnSelector::ComboBoxChange);
    connect(SpeedButtonInfo, &QToolButton::clicked, this, &TFrmParamFurnSelector::SpeedButtonInfoClick);

    FListener = std::make_shared<TFurnSelectorListener>(this);
    GetFurnCache()->RegisterFurnDBUpdater(FListener);
    FillComboBox();
}

TFrmParamFurnSelector::~TFrmParamFurnSelector()
{
    FListener->Owner = nullptr;
    if (TFurnCache *cache = CurrentFurnCache())
        cache->UnregisterFurnDBUpdater(FListener);
}

void TFrmParamFurnSelector::SetSelected(const TParamFurnCustom *AValue)
{
    std::unique_ptr<TParamFurnCustom> copy = TParamFurnCustom::MakeCopy(AValue);
    FSelected = std::move(copy);
    FillComboBox();
}

void TFrmParamFurnSelector::SetFilter(const TParamFurnTypes &AValue)
{
    if (SameTypes(AValue, FFilter))
        return;
    FFilter = AValue;
    if (FSelected && !FFilter.Contains(FSelected->FurnType()))
        FSelected.reset();
    FillComboBox();
}

void TFrmParamFurnSelector::SetOnValidProc(TFrmParamFurnSelectorValidProc AValue)
{
    FOnValidProc = std::move(AValue);
    FillComboBox();
}

void TFrmParamFurnSelector::Change()
{
    if (OnChangeItem)
        OnChangeItem(FSelected.get());
}

void TFrmParamFurnSelector::EnabledPreview()
{
    TDoorKernel::EnableControlAndParent(SpeedButtonInfo);
    UpdateInfoButton();
}

void TFrmParamFurnSelector::FurnDBUpdated()
{
    FillComboBox();
}

TParamFurnCustom *TFrmParamFurnSelector::ItemFurn(int Index) const
{
    return Index >= 0 && Index < int(FItemFurns.size()) ? FItemFurns[Index] : nullptr;
}

int TFrmParamFurnSelector::IndexOfFurn(const TParamFurnCustom *Furn) const
{
    if (!Furn)
        return -1;
    for (int i = 1; i < int(FItemFurns.size()); ++i) {
        const TParamFurnCustom *item = FItemFurns[i];
        if (item && MaybeEqual(item, Furn) && TParamFurnCustom::FurnEqual(item, Furn))
            return i;
    }
    return -1;
}

void TFrmParamFurnSelector::AddItem(const QString &Text, TParamFurnCustom *Furn, int At)
{
    if (At < 0)
        At = ComboBox->count();
    ComboBox->insertItem(At, Text);
    // The whole name, for a box too narrow to show it.
    ComboBox->setItemData(At, Text, Qt::ToolTipRole);
    FItemFurns.insert(FItemFurns.begin() + At, Furn);
}

void TFrmParamFurnSelector::FillComboBox()
{
    // The cache tells of a reload from inside the fill (when it is asked for
    // the fittings) or from a listener called at its end: the fill then runs
    // once more, never over items it is still building.
    if (FFilling) {
        FRefill = true;
        return;
    }
    FFilling = true;
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FFilling};
    do {
        FRefill = false;
        DoFillComboBox();
    } while (FRefill);
}

void TFrmParamFurnSelector::DoFillComboBox()
{
    // Asked first: a reload here frees the fittings of the old list.
    TFurnCache *cache = GetFurnCache();
    if (FRefill)
        return;

    const QSignalBlocker block(ComboBox);
    ComboBox->clear();
    FItemFurns.clear();
    AddItem(QLatin1Char('[') + TranslateText("Фурнитура не выбрана") + QLatin1Char(']'), nullptr);

    TParamFurnList found(false);
    cache->ParamDB.GetListByTypes(FFilter, found);
    struct TEntry
    {
        QString Text;
        TParamFurnCustom *Furn;
    };
    std::vector<TEntry> entries;
    entries.reserve(found.Count());
    for (int i = 0; i < found.Count(); ++i)
        entries.push_back({MaterialCaption(found[i]->Material()), found[i]});
    // The interface language's order, letter case ignored; equal texts keep
    // the database's order. Sort keys spare the collator's work per comparison.
    QCollator collator(LanguageLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const TEntry &e : entries)
        keys.push_back(collator.sortKey(e.Text));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    for (size_t i : order)
        if (!FOnValidProc || FOnValidProc(entries[i].Furn))
            AddItem(entries[i].Text, entries[i].Furn);

    FEmptyFurn.reset();
    if (FSelected && IndexOfFurn(FSelected.get()) < 0) {
        FEmptyFurn = FSelected->MakeCopy();
        AddItem(QLatin1Char('[') + TranslateText("Нет в базе") + QStringLiteral("] ") + FSelected->MaterialFormat(),
                FEmptyFurn.get(), 1);
    }
    ComboBox->setCurrentIndex(FSelected ? IndexOfFurn(FSelected.get()) : 0);
    ComboBoxChange();
}

void TFrmParamFurnSelector::ComboBoxChange()
{
    FSelected.reset();
    if (TParamFurnCustom *furn = ItemFurn(ComboBox->currentIndex()))
        FSelected = furn->MakeCopy();
    ComboBox->setToolTip(ComboBox->currentText());
    UpdateInfoButton();
    Change();
}

void TFrmParamFurnSelector::UpdateInfoButton()
{
    SpeedButtonInfo->setEnabled(FSelected && !HasNoParamsToShow(FSelected.get()));
}

void TFrmParamFurnSelector::SpeedButtonInfoClick()
{
    if (!FSelected)
        return;
    UpdateInfoButton();
    if (!SpeedButtonInfo->isEnabled())
        return;
    TFrmFurnPreview form(window());
    form.LoadFurn(FSelected.get());
    form.exec();
}

void TFrmParamFurnSelector::GTTranslate()
{
    FillComboBox();
}
