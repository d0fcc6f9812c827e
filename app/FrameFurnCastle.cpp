/*
 * Shows the fixing holes of a lock or striking plank as a grid below the dimension boxes and
 * writes them back. The shared grid frame holds the logic; its two subclasses supply a table of
 * boxes, a hole limit and access to the fitting's count and holes. Loading sets the combo, sizes
 * the grid and remembers the texts shown with their exact values. Saving first reads the cells
 * into FRead, then copies FRead to the holes, so writing must follow a successful check of the
 * same grid.
 */
#include "app/FrameFurnCastle.h"

#include "app/DoorKernel.h"
#include "app/GridCellText.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kColumns = 5;
const char *const kHeaders[kColumns] = {"", "X", "Y", "D", "H"};

const TFurnFrameSpec kCastle{&TParamFurnCustomCastle::staticMetaObject,
                             {},
                             {{"L1", nullptr, TFieldRange::Positive},
                              {"L2", nullptr, TFieldRange::Positive},
                              {"Z1"},
                              {"Z2"},
                              {"S"}},
                             {{"CenterHole", "D1"}},
                             "CastleLock"};
const TFurnFrameSpec kPlank{&TParamFurnPlank::staticMetaObject,
                            {},
                            {{"L", nullptr, TFieldRange::Positive},
                             {"B", nullptr, TFieldRange::Positive},
                             {"S1", nullptr, TFieldRange::Positive},
                             {"S2", nullptr, TFieldRange::Positive}},
                            {},
                            "PlankParams"};

// setItem takes ownership of the new item and deletes the one it replaces, so an item pointer kept
// from before is dead after this. Column 0 holds the hole's number and is locked against typing.
void SetCastleCell(QTableWidget *Grid, int Row, int Column, const QString &Text)
{
    auto *item = new QTableWidgetItem(Text);
    if (Column == 0)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    Grid->setItem(Row, Column, item);
}
} // namespace

TFrmFurnHoleGrid::TFrmFurnHoleGrid(const TFurnFrameSpec &Spec, int MaxHoles, QWidget *parent)
    : TFrmFurnCustom(Spec, parent)
{
    auto *box = new QGroupBox(QStringLiteral("Отверстия"), this);
    box->setObjectName(QStringLiteral("GroupBoxHoles"));
    auto *layout = new QVBoxLayout(box);
    auto *row = new QGridLayout;
    QStringList counts;
    for (int i = 0; i <= MaxHoles; ++i)
        counts << QString::number(i);
    ComboBoxHoleCount = AddCombo(QStringLiteral("HoleCount"), QStringLiteral("Количество"), counts, row);
    layout->addLayout(row);
    StringGridHoles = new QTableWidget(1, kColumns, box);
    StringGridHoles->setObjectName(QStringLiteral("StringGridHoles"));
    QStringList headers;
    for (const char *h : kHeaders)
        headers << QString::fromUtf8(h);
    StringGridHoles->setHorizontalHeaderLabels(headers);
    StringGridHoles->verticalHeader()->hide();
    StringGridHoles->horizontalHeader()->setDefaultSectionSize(56);
    StringGridHoles->setColumnWidth(0, 24);
    // Room for the header and one row more than the limit: five rows for four holes.
    StringGridHoles->setFixedHeight(StringGridHoles->horizontalHeader()->sizeHint().height() +
                                    (MaxHoles + 1) * StringGridHoles->verticalHeader()->defaultSectionSize());
    StringGridHoles->setMinimumWidth(24 + 4 * 56 + 4);
    layout->addWidget(StringGridHoles);
    FControls->addWidget(box);
    connect(ComboBoxHoleCount, &QComboBox::currentIndexChanged, this, &TFrmFurnHoleGrid::HoleCountChange);
    ComboBoxHoleCount->setCurrentIndex(0);
    // The combo already stands at index 0 once its items are in, so setting 0 again sends no
    // signal; the first filling of the grid has to be asked for here. It reads the combo and not
    // HoleCount(), which is still pure virtual during this constructor.
    HoleCountChange();
}

void TFrmFurnHoleGrid::HoleCountChange()
{
    const int count = std::max(ComboBoxHoleCount->currentIndex(), 0);
    StringGridHoles->setRowCount(std::max(count, 1));
    StringGridHoles->setEnabled(count > 0);
    if (count == 0)
        for (int c = 0; c < kColumns; ++c)
            SetCastleCell(StringGridHoles, 0, c, QString());
    // Only empty cells are filled, so typed values survive a larger count: going from 2 to 3 keeps
    // the first two rows and adds 3, 0, 0, 0, 0. Going down drops the surplus rows with their
    // contents.
    for (int r = 0; r < count; ++r) {
        SetCastleCell(StringGridHoles, r, 0, QString::number(r + 1));
        for (int c = 1; c < kColumns; ++c)
            if (CellText(StringGridHoles, r, c).isEmpty())
                SetCastleCell(StringGridHoles, r, c, QStringLiteral("0"));
    }
}

void TFrmFurnHoleGrid::LoadExtra()
{
    const int count = HoleCount();
    {
        // Blocked, so that the grid is not refilled before the old cells are cleared. The direct
        // call below also covers two fittings with the same count, where the combo would send
        // nothing.
        const QSignalBlocker block(ComboBoxHoleCount);
        ComboBoxHoleCount->setCurrentIndex(count >= 0 && count < ComboBoxHoleCount->count() ? count : -1);
    }
    // Rows of an earlier fitting go; the new one's are filled afresh.
    StringGridHoles->clearContents();
    HoleCountChange();
    FLoaded.clear();
    for (int r = 0; r < std::min(count, ComboBoxHoleCount->count() - 1); ++r) {
        const TParamFurnHole *h = Hole(r);
        for (double v : {h->X(), h->Y(), h->Hole()->d, h->Hole()->h}) {
            // Four values per hole make the size modulo 4 the column: the sixth value, at index 5,
            // is the second hole's Y and goes to column 2.
            const int c = int(FLoaded.size() % 4) + 1;
            const QString text = FloatToStr(v, FormatSettings);
            SetCastleCell(StringGridHoles, r, c, text);
            FLoaded.emplace_back(text, v);
        }
    }
}

bool TFrmFurnHoleGrid::CheckExtra()
{
    FRead.clear();
    const int count = ComboBoxHoleCount->currentIndex();
    for (int r = 0; r < count; ++r)
        for (int c = 1; c < kColumns; ++c) {
            const QString text = CellText(StringGridHoles, r, c);
            // The index runs in the order LoadExtra used, so FLoaded[i] is the same cell: the
            // third hole's D is 2 * 4 + 2 = 10.
            const size_t i = FRead.size();
            double v = 0;
            if (i < FLoaded.size() && FLoaded[i].first == text)
                v = FLoaded[i].second;
            else if (!TDoorKernel::TryTextValue(text, v)) {
                StringGridHoles->setCurrentCell(r, c);
                return Invalid(StringGridHoles, QStringLiteral("%1%2").arg(QString::fromUtf8(kHeaders[c])).arg(r + 1));
            }
            // A hole of the count is drilled: it needs a diameter and a
            // depth; its position may lie either side of the fitting's origin.
            if (c >= 3 && !(v > 0)) {
                // A row just added holds zeros, so it is refused until D and H are typed; the
                // negated test also turns away NaN. The third hole's diameter is named D3 in the
                // message.
                StringGridHoles->setCurrentCell(r, c);
                return FieldError(StringGridHoles,
                                  FieldRangeError(QStringLiteral("%1%2").arg(QString::fromUtf8(kHeaders[c])).arg(r + 1),
                                                  v, TFieldRange::Positive));
            }
            FRead.push_back(v);
        }
    return true;
}

void TFrmFurnHoleGrid::WriteExtra()
{
    // A count the list does not hold (a damaged store) is kept as it is.
    const int count = ComboBoxHoleCount->currentIndex();
    if (count < 0)
        return;
    HoleCount() = count;
    for (int r = 0; r < count; ++r) {
        TParamFurnHole *h = Hole(r);
        h->SetX(FRead[size_t(r) * 4]);
        h->SetY(FRead[size_t(r) * 4 + 1]);
        h->Hole()->d = FRead[size_t(r) * 4 + 2];
        h->Hole()->h = FRead[size_t(r) * 4 + 3];
    }
}

TFrmFurnCastle::TFrmFurnCastle(QWidget *parent) : TFrmFurnHoleGrid(kCastle, 4, parent) {}

QString TFrmFurnCastle::PictureName() const
{
    return qobject_cast<const TParamFurnCastleKey *>(FParams) ? QStringLiteral("CastleKey")
                                                              : QStringLiteral("CastleLock");
}

// The cast is unchecked: LoadParams has already refused a fitting outside the spec's class, and
// SaveParams stops early without a fitting.
int &TFrmFurnCastle::HoleCount() const
{
    return static_cast<TParamFurnCustomCastle *>(FParams)->HoleCount;
}

TParamFurnHole *TFrmFurnCastle::Hole(int Index) const
{
    return static_cast<TParamFurnCustomCastle *>(FParams)->Hole(Index);
}

TFrmFurnPlank::TFrmFurnPlank(QWidget *parent) : TFrmFurnHoleGrid(kPlank, 3, parent) {}

int &TFrmFurnPlank::HoleCount() const
{
    return static_cast<TParamFurnPlank *>(FParams)->HoleCount;
}

TParamFurnHole *TFrmFurnPlank::Hole(int Index) const
{
    return static_cast<TParamFurnPlank *>(FParams)->Hole(Index);
}
