// The fitting editor frames: the factory, the round trip of every kind through
// its frame, the boxes and their properties, unreadable input, the hole
// boxes' chooser and the kinds' drawings.
#include "app/DoorKernel.h"
#include "app/EditHoleSelector.h"
#include "app/FrameDoorParams.h"
#include "app/FrameFurnCastle.h"
#include "app/FrameFurnCustom.h"
#include "app/FrameFurnInterface.h"
#include "app/FrameFurnKinds.h"
#include "app/FrameFurnLift.h"
#include "app/FrameFurnSupport.h"
#include "app/FurnDBKernel.h"
#include "doors/DoorsClasses.h"
#include "app/RegistredFurnFrames.h"
#include "doors/ParamFurnHangers.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnSupports.h"
#include "furniture/ParamFastenerKinds.h"

#include "../doors/FurnKindSamples.h"
#include "FrameTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {
using F = TParamFurnCustom;

// The fastener library: records what it was asked for and answers with a
// copy of Choice (none: cancelled).
class THoleChooser : public IFastenerChooser
{
public:
    // Installs this object as the fastener service for as long as it lives, and the destructor
    // leaves none behind. A test therefore declares it before it clicks a hole box, and two of
    // them must not overlap, since the end of either one clears the service.
    THoleChooser() { TDoorFrameServices::SetFasteners(this); }
    ~THoleChooser() override { TDoorFrameServices::SetFasteners(nullptr); }
    // Notes the start file and the filter before answering, so a test can check what the frame
    // asked for even when the answer is a cancel. The pointer handed out still belongs to Choice,
    // so the caller has to copy the hole before Choice is replaced.
    bool ChooseFastener(QString &ActiveFile, QString &, const TParamFastFilter &ParamFilter, const TFastFilter &,
                        const TParamFastener *&ParamFast) override
    {
        ++Calls;
        Start = ActiveFile;
        Filter = ParamFilter;
        ParamFast = Choice.get();
        return Choice != nullptr;
    }
    int Calls = 0;
    // Starts as a text no frame would pass, so that a call with an empty file name can be told
    // from no call at all.
    QString Start = QStringLiteral("unset");
    TParamFastFilter Filter;
    std::unique_ptr<THoleFastener> Choice;
};

// Builds the answer the chooser will give. The name carries the diameter, so a copied hole can be
// recognised by name as well as by size: 7.5 gives "Отверстие 7.5". A blind hole is returned
// through the base pointer and is told apart by its dynamic type.
std::unique_ptr<THoleFastener> MakeHole(bool Blind, double D, double H)
{
    std::unique_ptr<THoleFastener> h = Blind ? std::make_unique<TBlindHoleFastener>() : std::make_unique<THoleFastener>();
    h->SetName(QStringLiteral("Отверстие %1").arg(D));
    h->d = D;
    h->h = H;
    return h;
}

// A frame of the code bound to a fresh fitting with the sample values.
struct TBound
{
    // Code must be one the factory has a frame for, because the frame is used at once in the body.
    // The frame gets no parent, so the unique_ptr is its sole owner.
    explicit TBound(int Code)
        : Furn(F::CreateNew(Code)), Frame(dynamic_cast<TFrmFurnCustom *>(CreateFurnFrame(Code, nullptr)))
    {
        SetSampleValues(Furn.get(), Code);
        // The samples rise field by field; an end profile's section must
        // hold its slot, or the frame refuses it.
        if (Code == F::pftProfileEnd) {
            Furn->setProperty("X1", 500.0);
            Furn->setProperty("Y1", 500.0);
        }
        // Comes after the sample values because loading is what fills the boxes. A test that
        // changes the fitting directly later on has to call LoadParams again for the boxes to
        // follow.
        Frame->LoadParams(Furn.get());
    }
    QLineEdit *Edit(const char *Name) const { return Frame->Edit(QString::fromUtf8(Name)); }
    // Declared before Frame, so it is built first and destroyed last: the frame keeps a pointer to
    // the fitting it was loaded with, and that one outlives it.
    std::unique_ptr<F> Furn;
    std::unique_ptr<TFrmFurnCustom> Frame;
};

// The boxes of typed numbers, in creation order.
std::vector<QLineEdit *> NumberBoxes(const QWidget *Frame)
{
    // Read-only boxes are left out because they show a hole picked from the library and ignore
    // typing. The name test also drops line edits that do not follow the "Edit" plus property
    // naming on which PropertyOf depends.
    std::vector<QLineEdit *> r;
    for (QLineEdit *e : Frame->findChildren<QLineEdit *>())
        if (!e->isReadOnly() && e->objectName().startsWith(QLatin1String("Edit")))
            r.push_back(e);
    return r;
}

QByteArray PropertyOf(const QLineEdit *Box)
{
    // Cuts the four letters of "Edit": the box "EditX1" belongs to the property "X1". This naming
    // rule is what lets the tests pair boxes with properties without a table.
    return Box->objectName().mid(4).toUtf8();
}

// The codes that have a frame here.
std::vector<int> FramedCodes()
{
    // Asks the factory itself instead of keeping a list, so a newly framed code joins the round
    // trip tests without a change here. The trial frame is deleted at once, as it has no parent.
    std::vector<int> r;
    for (int code = 0; code <= F::LastType; ++code)
        if (std::unique_ptr<TFrame> f{CreateFurnFrame(code, nullptr)})
            r.push_back(code);
    return r;
}

// Registers the frame test classes once for the suite, while the recorder of message boxes is new
// for each test, so a count of boxes starts at zero. The picture folder is put back before each
// test because one of them points it at a temporary directory.
class FurnFrames : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }
    void SetUp() override { TFurnDBKernel::SetPictureFolder(TFurnDBKernel::DefaultFolder); }
    TRecordingDialogs Dialogs;
};
} // namespace

TEST_F(FurnFrames, FactoryMakesTheFrameOfEachCode)
{
    // The expected class for each framed code. Several codes may share a class, as 30, 40 and 41
    // do with TFrmFurnCastle, so the class alone does not give the kind back.
    const std::map<int, const char *> frames{
        {1, "TFrmFurnRails"}, {2, "TFrmFurnRails"}, {3, "TFrmFurnRails"}, {32, "TFrmFurnProfileEnd"},
        {4, "TFrmFurnRollerBlock"}, {5, "TFrmFurnRollerBlock"}, {6, "TFrmFurnRollerBlock"},
        {7, "TFrmFurnPozitioner"}, {8, "TFrmFurnStop"}, {9, "TFrmFurnHandleBracket"},
        {10, "TFrmFurnHandleButton"}, {11, "TFrmFurnHandleSinkRound"}, {12, "TFrmFurnHandleSinkRectangular"},
        {14, "TFrmFurnSupport"}, {15, "TFrmFurnSupport"}, {16, "TFrmFurnSupport"},
        {18, "TFrmFurnSuspensionFrontWall"}, {19, "TFrmFurnSuspensionRearWall"},
        {20, "TFrmFurnSuspensionCutOnRear"}, {21, "TFrmFurnSuspensionPlankOnSide"},
        {22, "TFrmFurnSuspensionCornetOnCover"}, {23, "TFrmFurnSuspensionHingeOnSide"}, {24, "TFrmFurnSaddle"},
        {25, "TFrmFurnRodTubeCircle"}, {26, "TFrmFurnRodTubeEllipseSide"}, {27, "TFrmFurnRodTubeEllipseTop"},
        {28, "TFrmFurnRodTelescopic"}, {29, "TFrmFurnLight"}, {30, "TFrmFurnCastle"}, {31, "TFrmFurnPlank"},
        {33, "TFrmFurnProfileSeparator"}, {34, "TFrmFurnProfileConnector"}, {35, "TFrmFurnProfileAmortized"},
        {36, "TFrmFurnProfileDust"}, {37, "TFrmFurnLift"}, {38, "TFrmFurnLift"}, {39, "TFrmFurnClip"},
        {40, "TFrmFurnCastle"}, {41, "TFrmFurnCastle"}, {42, "TFrmFurnRodHolder"}, {43, "TFrmFurnProfileMask"}};
    // Parent of the frames made below; it deletes them at the end of the test, which is why the
    // raw pointers are not freed in the loop.
    QWidget owner;
    // Runs past both ends of the table, from -1 to 50, so that an unknown code is shown to give a
    // null pointer and not a neighbour's frame.
    for (int code = -1; code <= 50; ++code) {
        TFrame *frame = CreateFurnFrame(code, &owner);
        const auto it = frames.find(code);
        if (it == frames.end()) {
            // 0, 13, 17 and past the table.
            EXPECT_EQ(frame, nullptr) << code;
            continue;
        }
        ASSERT_NE(frame, nullptr) << code;
        EXPECT_STREQ(frame->metaObject()->className(), it->second) << code;
        EXPECT_EQ(frame->parent(), &owner);
        EXPECT_NE(FurnFrameInterface(frame), nullptr) << code;
    }
    EXPECT_EQ(FurnFrameInterface(nullptr), nullptr);
}

// Loads and saves without an edit and compares the stored state before and after. This guards
// against a frame that writes back what its boxes show, which would slowly round the numbers of a
// fitting that was merely opened.
TEST_F(FurnFrames, AnUntouchedFrameSavesTheFittingUnchanged)
{
    for (int code : FramedCodes()) {
        SCOPED_TRACE(code);
        TBound b(code);
        // A value whose shortest text reads back as another double.
        if (const std::vector<QLineEdit *> boxes = NumberBoxes(b.Frame.get()); !boxes.empty()) {
            // The last number box is used as the probe. The sum is 0.30000000000000004 as a
            // double, so a frame that parsed a displayed "0.3" would store a different number.
            b.Furn->setProperty(PropertyOf(boxes.back()).constData(), 0.1 + 0.2);
            b.Frame->LoadParams(b.Furn.get());
        }
        // Taken after the probe value is set, so the comparison covers that value too.
        const std::unique_ptr<F> before = b.Furn->MakeCopy();
        EXPECT_TRUE(b.Frame->SaveParams());
        EXPECT_TRUE(F::FurnEqual(before.get(), b.Furn.get()));
        EXPECT_TRUE(Dialogs.Boxes.empty());
    }
}

// Types a different number into each box and reads it back through the property of the same name,
// so two boxes wired to each other's property would be caught.
TEST_F(FurnFrames, EveryNumberBoxWritesThePropertyOfItsName)
{
    // Hidden boxes (a lift's fourth door hole) are written too; a comma and
    // a point both read as the decimal separator.
    for (int code : FramedCodes()) {
        SCOPED_TRACE(code);
        TBound b(code);
        std::vector<std::pair<QByteArray, double>> typed;
        int i = 0;
        for (QLineEdit *e : NumberBoxes(b.Frame.get())) {
            // The section sizes above the slot's, which lies inside them.
            const double v = 1000 + i++ + 0.25 + (PropertyOf(e) == "X1" || PropertyOf(e) == "Y1" ? 5000 : 0);
            // The default format writes six significant digits, just enough for values such as
            // 1000.25 or 6001.25, and a quarter is exact in binary. That is why the comparison
            // below can ask for equality without a tolerance; larger steps or more decimals would
            // break it.
            QString text = QString::number(v);
            // The counter has already moved on, so the first box gets "1000,25" with a comma, the
            // second "1001.25" with a point, and so on by turns.
            if (i % 2)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            e->setText(text);
            typed.emplace_back(PropertyOf(e), v);
        }
        // Saved once after the whole round of typing, because numbers that depend on each other,
        // such as a section and its slot, may clash while just some of them are changed.
        ASSERT_TRUE(b.Frame->SaveParams());
        for (const auto &[prop, v] : typed)
            EXPECT_EQ(b.Furn->property(prop.constData()).toDouble(), v) << prop.constData();
    }
}

// Checks both directions with the two ends of each enumeration: loading the last member must check
// the last button, and checking the first button must save 0.
TEST_F(FurnFrames, ChoicesMapItemsToTheEnumerationBothWays)
{
    struct TCase
    {
        int Code;
        const char *Group;
        const char *Property;
    };
    for (const TCase &c : {TCase{5, "RadioGroupRollerBlockType", "RollerBlockType"},
                           TCase{5, "RadioGroupRollerBlockLeftRightType", "RollerBlockLeftRightType"},
                           TCase{18, "RadioGroupSuspensionType", "SuspensionType"},
                           TCase{38, "RadioGroupLiftType", "LiftType"}, TCase{38, "RadioGroupJointType", "JointType"},
                           TCase{9, "RadioGroupHandleType", "HandleType"}}) {
        SCOPED_TRACE(c.Group);
        TBound b(c.Code);
        auto *group = b.Frame->findChild<QGroupBox *>(QString::fromUtf8(c.Group));
        ASSERT_NE(group, nullptr);
        // The place of a button in this list is taken as its enumeration value, so the buttons
        // have to be created in the order of the enumeration.
        const QList<QAbstractButton *> buttons = group->findChildren<QAbstractButton *>();
        const int last = int(buttons.size()) - 1;
        // The samples hold the last member.
        EXPECT_TRUE(buttons[last]->isChecked());
        buttons[0]->setChecked(true);
        ASSERT_TRUE(b.Frame->SaveParams());
        EXPECT_EQ(b.Furn->property(c.Property).toInt(), 0);
    }
}

// Spoils one value per case and expects SaveParams to fail with one error box naming the field,
// and with the fitting as it was. A save must therefore read and check its input before it writes
// anything.
TEST_F(FurnFrames, AnUnreadableValueIsNamedAndChangesNothing)
{
    // Spoil makes the bad input in a bound frame. Field is the caption the message must quote,
    // which may differ from the name of the property: the box "G" of code 12 is reported as "H".
    struct TCase
    {
        int Code;
        std::function<void(TBound &)> Spoil;
        const char *Field;
    };
    // The cases cover letters after digits, an empty box, a bad grid cell and a list with nothing
    // selected. The grid cell in row 1, column 3 is the diameter of the second hole, hence the
    // caption "D2".
    const std::vector<TCase> cases{
        {5, [](TBound &b) { b.Edit("L")->setText(QStringLiteral("12абв")); }, "L"},
        {12, [](TBound &b) { b.Edit("G")->setText(QString()); }, "H"},
        {30, [](TBound &b) { b.Frame->findChild<QTableWidget *>()->item(1, 3)->setText(QStringLiteral("x")); }, "D2"},
        {14, [](TBound &b) {
             // The list offers 0, 2, 3 and 4 holes, so a count of 1 matches no item and nothing is
             // selected. Saving then has no count to read.
             static_cast<TParamFurnSupport *>(b.Furn.get())->HolesCount = 1;
             b.Frame->LoadParams(b.Furn.get());
         }, "Количество отверстий под крепеж"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code);
        // The recorder is shared by the cases, so it is emptied for the count of one box below to
        // speak of this case alone.
        Dialogs.Boxes.clear();
        TBound b(c.Code);
        b.Frame->show();
        c.Spoil(b);
        // Good values typed beside the bad one are not taken either.
        double v = 0;
        // The spoilt box fails TryTextValue and so keeps its bad text, while the readable ones get
        // 77. If the save took values as it went, some 77 would show up in the fitting.
        for (QLineEdit *e : NumberBoxes(b.Frame.get()))
            if (TDoorKernel::TryTextValue(e->text(), v))
                e->setText(QStringLiteral("77"));
        // Has to follow Spoil, since the last case changes the fitting itself and not merely a
        // box.
        const std::unique_ptr<F> before = b.Furn->MakeCopy();
        EXPECT_FALSE(b.Frame->SaveParams());
        EXPECT_TRUE(F::FurnEqual(before.get(), b.Furn.get()));
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Некорректный ввод в поле \"%1\".").arg(QString::fromUtf8(c.Field)));
        EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtError);
    }
    // The same kind of mistake once more, now for the colour: a refused save paints the box, and
    // the next successful save takes the paint off.
    TBound b(5);
    b.Edit("L")->setText(QStringLiteral("x"));
    EXPECT_FALSE(b.Frame->SaveParams());
    EXPECT_EQ(b.Edit("L")->palette().color(QPalette::Base), QColor::fromRgb(TDoorKernel::BadValueColor));
    b.Edit("L")->setText(QStringLiteral("4"));
    EXPECT_TRUE(b.Frame->SaveParams());
    EXPECT_NE(b.Edit("L")->palette().color(QPalette::Base), QColor::fromRgb(TDoorKernel::BadValueColor));
}

// A mark of a relation between two numbers (X2 above X1 of an end profile)
// goes as soon as the user changes either of them, and a fitting loaded into
// the frame (a copy of this one too) comes without it.
TEST_F(FurnFrames, AMarkOfARelationGoesWhenEitherNumberChanges)
{
    // Two runs edit one of the related numbers and the third loads a fitting. The mark sits on X2
    // in all three, so the X1 run shows that editing the partner clears it as well.
    for (const char *changed : {"X1", "X2", "load"}) {
        SCOPED_TRACE(changed);
        Dialogs.Boxes.clear();
        TBound b(F::pftProfileEnd);
        // A disabled widget drops key events, so the boxes have to be enabled for the key press
        // below to count.
        b.Frame->EnableControls(true);
        // TBound has set X1 to 500, so 600 lies above it and the save is refused with the mark on
        // X2.
        b.Edit("X2")->setText(QStringLiteral("600"));
        EXPECT_FALSE(b.Frame->SaveParams());
        ASSERT_TRUE(IsInvalidInputMarked(b.Edit("X2")));
        if (QByteArray(changed) == "load") {
            const std::unique_ptr<F> copy = b.Furn->MakeCopy();
            b.Frame->LoadParams(copy.get());
        } else {
            // A simulated key press makes the line edit report an edit by the user, a signal that
            // setText does not send.
            QTest::keyClick(b.Edit(changed), Qt::Key_0);
        }
        EXPECT_FALSE(IsInvalidInputMarked(b.Edit("X2")));
    }
}

// The kind is checked before the binding changes: after a lock and then a null pointer are refused
// with an exception, the frame still holds the first fitting.
TEST_F(FurnFrames, AFittingOfAnotherKindIsRefused)
{
    TBound b(5);
    const std::unique_ptr<F> lock = F::CreateNew(F::pftCastleKey);
    EXPECT_THROW(b.Frame->LoadParams(lock.get()), EInvalidCast);
    EXPECT_THROW(b.Frame->LoadParams(nullptr), EInvalidCast);
    EXPECT_EQ(b.Frame->Params(), b.Furn.get());
}

// Takes each hole box through a cancel, a pick, an offer of the wrong kind, typing and a save, in
// that order, since the later steps rely on the hole picked earlier.
TEST_F(FurnFrames, HoleBoxesChooseOnlyTheirOwnKind)
{
    THoleChooser chooser;
    struct TCase
    {
        int Code;
        const char *Diameter, *Depth, *Property;
        bool Blind;
    };
    // A blind hole has a diameter and a depth box, the other kind a diameter box alone, so Depth
    // is null in the rows where Blind is false. Code 27 appears twice because it has holes of both
    // kinds.
    for (const TCase &c : {TCase{39, "D", "H", "Hole", true}, TCase{29, "D", nullptr, "Hole", false},
                           TCase{27, "D3", nullptr, "Hole3", false}, TCase{27, "D2", "H2", "Hole2", true},
                           TCase{40, "D1", nullptr, "CenterHole", false}}) {
        SCOPED_TRACE(c.Diameter);
        TBound b(c.Code);
        // A pick fills this object in place and does not put another in its stead, so the pointer
        // can be used for the checks up to the end of the case.
        auto *hole = qobject_cast<THoleFastener *>(b.Furn->property(c.Property).value<QObject *>());
        ASSERT_NE(hole, nullptr);
        QLineEdit *d = b.Edit(c.Diameter);
        QLineEdit *h = c.Depth ? b.Edit(c.Depth) : nullptr;
        for (QLineEdit *e : {d, h}) {
            if (!e)
                continue;
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_EQ(e->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE1));
            EXPECT_EQ(e->toolTip(),
                      QStringLiteral("Чтобы задать параметры отверстия, выполните двойной щелчек левой кнопкой мыши"));
        }
        // Cancelled: nothing changes.
        const std::unique_ptr<TXBSObject> kept = hole->Clone();
        // Choice is empty here, so the chooser reports a cancel. The call is still recorded, and
        // its filter must hold the type of this hole and nothing else.
        QTest::mouseDClick(d, Qt::LeftButton);
        EXPECT_EQ(chooser.Calls, 1);
        EXPECT_EQ(chooser.Start, QString());
        EXPECT_EQ(chooser.Filter, TParamFastFilter{hole->Type()});
        EXPECT_TRUE(TXBSObject::StoredEqual(kept.get(), hole));
        // Chosen through the depth box (or the menu): both boxes follow.
        chooser.Choice = MakeHole(c.Blind, 7.5, 13);
        // The pick goes through the menu action of the depth box where there is one. With the
        // double clicks on the diameter box, this covers both ways of opening the library from
        // both boxes.
        QLineEdit *via = h ? h : d;
        ASSERT_FALSE(via->actions().isEmpty());
        EXPECT_EQ(via->actions()[0]->text(), QStringLiteral("Выбрать"));
        via->actions()[0]->trigger();
        EXPECT_EQ(hole->d, 7.5);
        EXPECT_EQ(hole->Name(), QStringLiteral("Отверстие 7.5"));
        EXPECT_EQ(d->text(), QStringLiteral("7.5"));
        if (h) {
            EXPECT_EQ(h->text(), QStringLiteral("13"));
        }
        // A hole of the other kind, were the library to offer it, is not taken.
        chooser.Choice = MakeHole(!c.Blind, 3, 3);
        // The chooser answers with success this time, so it is the frame that has to compare the
        // kinds. The diameter stays 7.5 and does not become 3.
        QTest::mouseDClick(d, Qt::LeftButton);
        EXPECT_EQ(hole->d, 7.5);
        // Typing does nothing; saving keeps the chosen hole.
        QTest::keyClicks(d, QStringLiteral("9"));
        EXPECT_EQ(d->text(), QStringLiteral("7.5"));
        ASSERT_TRUE(b.Frame->SaveParams());
        EXPECT_EQ(hole->d, 7.5);
        // The next case again expects exactly one call and a cancel first, so the count and the
        // offered hole are cleared.
        chooser.Calls = 0;
        chooser.Choice.reset();
    }
}

// The box "D" of a support has a second action for removal, while "D1" has just the one for
// choosing. The order matters to the test: action 0 chooses and action 1 removes.
TEST_F(FurnFrames, OnlyTheSupportsPlainHoleCanBeRemoved)
{
    THoleChooser chooser;
    TBound b(15);
    auto *support = static_cast<TParamFurnSupport *>(b.Furn.get());
    ASSERT_EQ(b.Edit("D")->actions().size(), 2);
    EXPECT_EQ(b.Edit("D")->actions()[1]->text(), QStringLiteral("Удалить"));
    EXPECT_EQ(b.Edit("D1")->actions().size(), 1);
    // Gives the hole an offset, so that a removal which zeroed the diameter alone would be
    // noticed. Afterwards x is back at 0 and h is 10, and the library has not been asked.
    support->Hole()->x = 4;
    b.Edit("D")->actions()[1]->trigger();
    EXPECT_EQ(support->Hole()->d, 0);
    EXPECT_EQ(support->Hole()->h, 10);
    EXPECT_EQ(support->Hole()->x, 0);
    EXPECT_EQ(b.Edit("D")->text(), QStringLiteral("0"));
    EXPECT_EQ(chooser.Calls, 0);
}

// Clear cuts the link between the boxes and their holes but leaves the boxes read-only, so a
// cleared box cannot turn into one that accepts typing.
TEST_F(FurnFrames, ABoxUnboundByClearChoosesNothing)
{
    THoleChooser chooser;
    TBound b(39);
    b.Frame->EditHoleSelector().Clear();
    QTest::mouseDClick(b.Edit("D"), Qt::LeftButton);
    EXPECT_EQ(chooser.Calls, 0);
    EXPECT_TRUE(b.Edit("D")->isReadOnly());
    // Binding another fitting rebinds its boxes to that fitting's hole.
    const std::unique_ptr<F> other = F::CreateNew(F::pftClip);
    b.Frame->LoadParams(other.get());
    // The clip's hole is blind, so a blind one has to be offered for the pick to be accepted. It
    // must land in the newly loaded fitting and leave the first one as it was.
    chooser.Choice = MakeHole(true, 6, 6);
    QTest::mouseDClick(b.Edit("D"), Qt::LeftButton);
    EXPECT_EQ(static_cast<TParamFurnClip *>(other.get())->Hole()->d, 6);
    EXPECT_NE(static_cast<TParamFurnClip *>(b.Furn.get())->Hole()->d, 6);
}

// Follows the hole table through a loaded count of 2, a count of 0 and a new choice of 2, then
// saves. It also fixes which cells may stay at zero and what happens to holes beyond the count.
TEST_F(FurnFrames, HoleGridFollowsTheCount)
{
    TBound b(41);
    auto *lock = static_cast<TParamFurnCustomCastle *>(b.Furn.get());
    auto *frame = static_cast<TFrmFurnCastle *>(b.Frame.get());
    QTableWidget *grid = frame->StringGridHoles;
    EXPECT_EQ(grid->rowCount(), 2);
    // Formats the expected cells with the program's own settings, so the comparison does not
    // depend on the decimal separator in use.
    const auto text = [](double V) { return FloatToStr(V, FormatSettings); };
    const TParamFurnHole *h2 = lock->Hole2();
    // Grid rows count from 0 and holes from 1, so row 1 is hole 2. The columns are the number, X,
    // Y, the diameter and the depth.
    EXPECT_EQ(GridRow(grid, 1), (TGridRow{"2", text(h2->X()), text(h2->Y()), text(h2->Hole()->d), text(h2->Hole()->h)}));
    // Kept to show at the end that saving two holes does not touch the third.
    const double x3 = lock->Hole3()->X();
    EXPECT_TRUE(b.Edit("D1")->isHidden());
    lock->HoleCount = 0;
    b.Frame->LoadParams(lock);
    // With no holes one blank row remains and the grid is switched off, so an empty table is
    // recognised by its disabled state and not by a row count of 0.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(GridRow(grid, 0), (TGridRow{"", "", "", "", ""}));
    // Rows brought back by the list start from zeros and do not show the coordinates the fitting
    // still has from before.
    frame->ComboBoxHoleCount->setCurrentIndex(2);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(GridRow(grid, 0), (TGridRow{"1", "0", "0", "0", "0"}));
    EXPECT_EQ(GridRow(grid, 1), (TGridRow{"2", "0", "0", "0", "0"}));
    grid->item(1, 1)->setText(QStringLiteral("3,5"));
    // A drilled hole needs a diameter and a depth.
    EXPECT_FALSE(b.Frame->SaveParams());
    // Columns 3 and 4 are the diameter and the depth. With these filled in both rows the save goes
    // through, although the first hole's X and Y are still 0: a zero coordinate is valid, a zero
    // size is not.
    for (int r = 0; r < 2; ++r)
        for (int c = 3; c <= 4; ++c)
            grid->item(r, c)->setText(QStringLiteral("5"));
    ASSERT_TRUE(b.Frame->SaveParams());
    EXPECT_EQ(lock->HoleCount, 2);
    EXPECT_EQ(lock->Hole2()->X(), 3.5);
    EXPECT_EQ(lock->Hole2()->Hole()->h, 5);
    // Holes past the count keep their values.
    EXPECT_EQ(lock->Hole3()->X(), x3);
    // A key lock shows its key hole.
    TBound key(40);
    EXPECT_FALSE(key.Edit("D1")->isHidden());
}

TEST_F(FurnFrames, CountsDecideWhichBoxesShow)
{
    // Turns the state of the named boxes into a string with one sign per box. isHidden reports an
    // explicit hide even though the frame is not on screen, where isVisible would be false for
    // every box.
    const auto shown = [](TBound &b, std::initializer_list<const char *> Names) {
        std::string s;
        for (const char *n : Names)
            s += b.Edit(n)->isHidden() ? '-' : '+';
        return s;
    };
    // Support: D1, H1, D2, L1, L2 by the item index of 0, 2, 3, 4 holes; a
    // count without an item shows none of them.
    const std::vector<std::pair<int, std::string>> support{{0, "-----"}, {2, "++-+-"}, {3, "+++--"},
                                                           {4, "++-++"}, {1, "-----"}};
    for (const auto &[count, expected] : support) {
        TBound b(14);
        // The count is set on the fitting and loaded anew, so these loops test what loading shows;
        // the lift below also tests a change through the list.
        static_cast<TParamFurnSupport *>(b.Furn.get())->HolesCount = count;
        b.Frame->LoadParams(b.Furn.get());
        EXPECT_EQ(shown(b, {"D1", "H1", "D2", "L1", "L2"}), expected) << count;
    }
    // For the saddle, D and H appear from one hole on, while A needs two.
    for (const auto &[count, expected] : std::vector<std::pair<int, std::string>>{{0, "---"}, {1, "++-"}, {2, "+++"}}) {
        TBound b(24);
        static_cast<TParamFurnSaddle *>(b.Furn.get())->HolesCount = count;
        b.Frame->LoadParams(b.Furn.get());
        EXPECT_EQ(shown(b, {"D", "H", "A"}), expected) << count;
    }
    // Lift: T1..T4 by the door's count, X1..X4 by the side's; the knee only
    // for a lever lift.
    TBound hinge(38);
    auto *lift = static_cast<TFrmFurnLift *>(hinge.Frame.get());
    // The sample lift has two holes on the door and two on the side, so the third of either group
    // is hidden.
    EXPECT_EQ(shown(hinge, {"T1", "T2", "T3", "T4", "X1", "Y2", "X3"}), "++--++-");
    EXPECT_FALSE(lift->RadioGroupJointType->isHidden());
    // Item 4 stands for four holes, and the boxes must follow the list at once, without a save or
    // a reload.
    lift->ComboBoxHoleCountOnDoor->setCurrentIndex(4);
    EXPECT_EQ(shown(hinge, {"T1", "T2", "T3", "T4"}), "++++");
    TBound telescopic(37);
    EXPECT_TRUE(static_cast<TFrmFurnLift *>(telescopic.Frame.get())->RadioGroupJointType->isHidden());
    // A fresh frame shows no hole coordinates.
    TFrmFurnLift fresh;
    EXPECT_TRUE(fresh.Edit("T1")->isHidden());
    EXPECT_TRUE(fresh.Edit("X1")->isHidden());
}

TEST_F(FurnFrames, TheBoxesCarryTheirLettersAndFormats)
{
    // The recessed handle's depth G is the box labelled "H".
    TBound rect(12);
    // Two boxes of this frame carry the same caption, so a box has to be looked up by its object
    // name. A message that quotes "H" may mean either of them.
    EXPECT_EQ(FieldCaption(rect.Edit("G")), QStringLiteral("H"));
    EXPECT_EQ(FieldCaption(rect.Edit("H")), QStringLiteral("H"));
    // The seal's offset shows at most three decimals.
    TBound sep(33);
    sep.Furn->setProperty("CompactorOffset", 1.23456);
    sep.Frame->LoadParams(sep.Furn.get());
    // The text is rounded from 1.23456, yet the save below must keep the full number, because the
    // box was not edited.
    EXPECT_EQ(sep.Edit("CompactorOffset")->text(), QStringLiteral("1.235"));
    ASSERT_TRUE(sep.Frame->SaveParams());
    EXPECT_EQ(sep.Furn->property("CompactorOffset").toDouble(), 1.23456);
}

// Checks the drawings from two sides: the listed names must exist as pictures, and a frame put
// through the items of its lists must not show a picture label that is empty.
TEST_F(FurnFrames, EveryDrawingAFrameAsksForExists)
{
    const QStringList names{
        "CastleKey", "CastleLock", "HandleBracketType", "HandleBracket", "HandleSinkRectangularParams",
        "HandleSinkRoundParams", "LiftMain", "LiftAdd", "PlankParams", "ProfileAmortizedParams",
        "ProfileConnectorParams", "ProfileDustParams", "ProfileEndParamsVertical", "ProfileEndParamsAll",
        "ProfileSeparatorParams", "ProfileMaskParams", "RailTop_Top", "RailTop_Bottom", "RailTop_Top_Cut",
        "RailTop_Bottom_Cut", "RailBottom_Top", "RailBottom_Bottom", "RailBottom_Top_Cut", "RailBottom_Bottom_Cut",
        "RodTelescopicParams", "RodTubeCircleParams", "RodTubeEllipseSideParams", "RodTubeEllipseTopParams",
        "RollerBlockTopParams", "RollerBlockBottomParams", "Saddle_holes0", "Saddle_holes1", "Saddle_holes2",
        "Support_0_holes", "Support_2_holes", "Support_3_holes", "Support_4_holes", "LightParams",
        "SuspensionCornetOnCoverParams", "SuspensionCutOnRearParams", "SuspensionFrontWallParams",
        "SuspensionHingeOnSideParams", "SuspensionPlankOnSideParams", "SuspensionRearWallParams", "ClipParams"};
    // Fixes the length of the list, so a name lost while editing it does not go unnoticed.
    ASSERT_EQ(names.size(), 45);
    for (const QString &n : names)
        EXPECT_TRUE(TFurnDBKernel::HasImage(n)) << n.toStdString();
    // Each frame, in each of its variants, shows every picture it has.
    const auto allShown = [](const TFrmFurnCustom *Frame) {
        // Returns the name of the first visible picture label without a pixmap, or an empty
        // string. The parent is tested too, because a label inside a hidden panel does not report
        // itself as hidden.
        for (const QLabel *l : Frame->findChildren<QLabel *>())
            if (l->objectName().startsWith(QLatin1String("Image")) && !l->isHidden() &&
                !l->parentWidget()->isHidden() && l->pixmap().isNull())
                return l->objectName().toStdString();
        return std::string();
    };
    for (int code : FramedCodes()) {
        TBound b(code);
        EXPECT_EQ(allShown(b.Frame.get()), "") << code;
        // The counts and types in these lists decide which drawing is shown, so each item is
        // selected in turn and the labels are examined again.
        for (auto *combo : b.Frame->findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                EXPECT_EQ(allShown(b.Frame.get()), "") << code << " " << i;
            }
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Separates two failures: a missing picture folder is reported once, while a picture that is
// missing or unreadable in an existing folder leaves the label empty without a message.
TEST_F(FurnFrames, MissingDrawingsAreToldOnceAndBadDataShowsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLabel image;
    // The directory "none" is not created, so both loads below fail, and one message has to serve
    // for the two of them.
    TFurnDBKernel::SetPictureFolder(dir.filePath(QStringLiteral("none/")));
    TFurnDBKernel::LoadImageR(&image, QStringLiteral("ClipParams"));
    TFurnDBKernel::LoadImageR(&image, QStringLiteral("LiftMain"));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Библиотека Pomerel.dll не найдена"));
    EXPECT_TRUE(image.pixmap().isNull());

    QFile junk(dir.filePath(QStringLiteral("Junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // A real picture loaded from the same folder proves that the folder is in use and fills the
    // label, so that the first bad name has something to clear.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/FurnDB/ClipParams.png"), dir.filePath(QStringLiteral("Good.png"))));
    // The folder is joined to the file name as it stands, and QTemporaryDir gives its path without
    // a final slash.
    TFurnDBKernel::SetPictureFolder(dir.path() + QLatin1Char('/'));
    TFurnDBKernel::LoadImageR(&image, QStringLiteral("Good"));
    EXPECT_FALSE(image.pixmap().isNull());
    for (const char *name : {"Junk", "Missing", ""}) {
        TFurnDBKernel::LoadImageR(&image, QString::fromUtf8(name));
        EXPECT_TRUE(image.pixmap().isNull()) << name;
    }
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

TEST_F(FurnFrames, TabWalksTheFieldsInLayoutOrder)
{
    // The count above the boxes of a support comes first, though made last.
    TBound b(14);
    b.Frame->show();
    std::vector<std::string> order;
    QWidget *w = b.Frame.get();
    // The focus chain is a ring, so the walk ends when it returns to the frame. The limit of 50
    // steps keeps the test finite should the frame not be met again.
    for (int i = 0; i < 50; ++i) {
        w = w->nextInFocusChain();
        if (w == b.Frame.get())
            break;
        // The chain also holds widgets that Tab skips or that are hidden, and these are left out.
        // The sample support has two holes, so D2 and L2 are hidden and missing from the expected
        // order.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(b.Frame.get()))
            order.push_back(w->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ComboBoxHolesCount", "EditL1", "EditD", "EditD1", "EditH1"}));
}
