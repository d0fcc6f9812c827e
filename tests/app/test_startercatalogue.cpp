// The starter catalogue a new user finds: installed on the first start into
// the user's folders (never over a file of the user's), complete enough that
// every sample design builds without a finding, its groove names offered by
// the groove chooser; and the groove names kept from that chooser.
#include "app/FormMaterialChooser.h"
#include "app/FormMaterialChooserEntry.h"
#include "app/FormTalvenors.h"
#include "app/FrameDoorParams.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameRailsParamsSlide.h"
#include "app/MaterialChoosers.h"
#include "app/StarterCatalogue.h"
#include "core/CutParameters.h"
#include "core/VorParamsLibs.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailOpen.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurn.h"
#include "doors/ParamFurnCache.h"
#include "doors/ParamFurnRails.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "../coreui/DialogDriver.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <set>

namespace {

QByteArray Bytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString &File, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(File).path());
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << File.toStdString();
    f.write(Data);
}

QString U(const char *Text)
{
    return QString::fromUtf8(Text);
}

// Each file of the catalogue and the folder of its target.
struct TStarterFile
{
    const char *Name;
    QString TStarterTargets::*Folder;
};
const TStarterFile kFiles[] = {
    {kStarterCutEdge, &TStarterTargets::Settings},
    {kStarterFurniture, &TStarterTargets::Fittings},
    {kStarterFasteners, &TStarterTargets::Fittings},
    {kStarterDoorLibrary, &TStarterTargets::DoorLibraries},
};

class StarterCatalogueTest : public ::testing::Test
{
protected:
    StarterCatalogueTest()
    {
        RegisterDoorClasses();
        WriteStarterCatalogue(StarterFolder());
        Targets = StarterTargetsOfSettings();
    }

    QString Target(const TStarterFile &F) const { return QDir(Targets.*F.Folder).filePath(U(F.Name)); }
    QString Starter(const TStarterFile &F) const { return QDir(StarterFolder()).filePath(U(F.Name)); }

    // Runs the steps on the dialogs as they show, one step per dialog.
    void OnDialogs(std::vector<std::function<void(QDialog *)>> Steps)
    {
        auto steps = std::make_shared<std::deque<std::function<void(QDialog *)>>>(Steps.begin(), Steps.end());
        Watcher = std::make_unique<TOnDialogShown>([steps](QDialog *D) {
            ASSERT_FALSE(steps->empty()) << "an unexpected dialog: " << D->metaObject()->className();
            const auto step = steps->front();
            steps->pop_front();
            step(D);
        });
    }

    TTempSettings Settings;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    TStarterTargets Targets;
    std::unique_ptr<TOnDialogShown> Watcher;
};

QStringList Shown(TFormMaterialChooser *F)
{
    QStringList out;
    for (int i = 0; i < int(F->Shown().size()); ++i)
        out << F->ListItems->model()->index(i, 0).data().toString();
    return out;
}

TFormMaterialEntry *Entry(QDialog *D)
{
    auto *form = qobject_cast<TFormMaterialEntry *>(D);
    EXPECT_NE(form, nullptr) << D->metaObject()->className();
    return form;
}

void SetField(TFormMaterialEntry *E, int Index, const QString &Text)
{
    auto *edit = qobject_cast<QLineEdit *>(E->Editors[size_t(Index)]);
    ASSERT_NE(edit, nullptr);
    edit->setText(Text);
}

QString FieldText(TFormMaterialEntry *E, int Index)
{
    return static_cast<QLineEdit *>(E->Editors[size_t(Index)])->text();
}

void Type(QWidget *W, const QString &Text)
{
    for (const QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The groove document as its file holds it now.
std::unique_ptr<TCutEdgeDocument> ReadCutEdge(const QString &File)
{
    auto doc = std::make_unique<TCutEdgeDocument>();
    doc->LoadFromFile(File);
    return doc;
}

} // namespace

TEST_F(StarterCatalogueTest, AFreshInstallGetsEveryFileOnTheFirstStart)
{
    for (const TStarterFile &f : kFiles)
        ASSERT_FALSE(QFile::exists(Target(f))) << f.Name;
    // Three folders of their own: the settings, the fittings and the door
    // libraries.
    EXPECT_EQ(std::set<QString>({Targets.Settings, Targets.Fittings, Targets.DoorLibraries}).size(), 3u);

    auto w = std::make_unique<TFrmTalvenors>(QStringList());
    for (const TStarterFile &f : kFiles) {
        SCOPED_TRACE(f.Name);
        EXPECT_GT(Bytes(Starter(f)).size(), 0);
        EXPECT_EQ(Bytes(Target(f)), Bytes(Starter(f)));
    }

    // What the program reads from them: groove names, a fitting of every
    // kind the door pages choose, a hinge and handles among the fasteners.
    const TCutDocument &cuts = *VtParams->CutEdgeDoc()->Cuts();
    ASSERT_NE(cuts.Find(U("Паз под ДВП 4×8")), nullptr);
    EXPECT_EQ(cuts.Find(U("Паз под ДВП 4×8"))->FWidth, 4);
    ASSERT_NE(cuts.Find(U("Выемка под чашку петли 35")), nullptr);
    EXPECT_EQ(cuts.Find(U("Выемка под чашку петли 35"))->FCutType, ctPocket);

    TParamFurnDB fittings;
    fittings.LoadFromFile(Target(kFiles[1]));
    std::set<int> kinds;
    for (int i = 0; i < fittings.Count(); ++i) {
        kinds.insert(fittings[i]->FurnType());
        EXPECT_FALSE(fittings[i]->MaterialFormatWithoutArt().isEmpty()) << i;
    }
    using F = TParamFurnCustom;
    for (int kind : {F::pftProfileEnd, F::pftProfileSeparator, F::pftRailTop, F::pftRailBottom,
                     F::pftRollerBlockBottom, F::pftPozitioner, F::pftStop, F::pftHandleBracket, F::pftHandleButton})
        EXPECT_TRUE(kinds.count(kind)) << kind;

    TParamFastDB fasteners;
    fasteners.LoadFromFile(Target(kFiles[2]));
    std::set<int> fastKinds;
    for (int g = 0; g < fasteners.Count(); ++g)
        if (fasteners[g]->Count() > 0)
            fastKinds.insert(fasteners[g]->Type());
    EXPECT_EQ(fastKinds, (std::set<int>{pftHinge, pftKnobHandle, pftCabHandle}));
    // The thirteen groups of an empty base are all there.
    EXPECT_EQ(fasteners.Count(), 13);
}

// A new sliding system on the starter fittings: with the starter rails
// chosen, every roller box offers a block; a rail no block suits is named in
// the box instead.
TEST_F(StarterCatalogueTest, TheStarterRailsHaveRollersAndABoxWithoutOneSaysWhy)
{
    RegisterFrameTestClasses();
    TFrmTalvenors w{QStringList()};
    w.show();
    w.TabControlDoorType->setCurrentIndex(4);
    w.aAddNew->trigger();
    ASSERT_TRUE(w.Editing());
    auto *f = dynamic_cast<TFrmRailsParamsSlide *>(w.FrameDoorsParams()->ActiveAdapter()->FrameCustom());
    ASSERT_NE(f, nullptr);
    const auto pick = [](TFrmParamFurnSelector *Sel, const QString &Text) {
        const int i = Sel->ComboBox->findText(Text, Qt::MatchStartsWith);
        ASSERT_GE(i, 1) << Text.toStdString();
        Sel->ComboBox->setCurrentIndex(i);
        emit Sel->ComboBox->activated(i);
    };
    pick(f->FrmParamFurnSelectorRailTop, U("Направляющая верхняя"));
    pick(f->FrmParamFurnSelectorRailBottom, U("Направляющая нижняя"));
    for (int g = 0; g < RollerGroupCount; ++g) {
        SCOPED_TRACE(g);
        TFrmRailsParamsSlide::TRollerGroupControls &c = f->RollerGroups[g];
        if (!c.Setup->isChecked())
            c.Setup->click();
        EXPECT_TRUE(c.Left->ComboBox->isEnabled());
        EXPECT_GE(c.Left->ComboBox->count(), 2) << "no block offered";
        EXPECT_TRUE(c.NoneHint->isHidden());
    }

    // A rail that carries the doors takes blocks made for inner or outer
    // doors, which the catalogue lacks: the box says so.
    TParamFurnDB &db = GetFurnCache()->ParamDB;
    TParamFurnRail *carrying = nullptr;
    for (int i = 0; i < db.Count(); ++i)
        if (db[i]->FurnType() == TParamFurnCustom::pftRailTop)
            carrying = static_cast<TParamFurnRail *>(db[i]);
    ASSERT_NE(carrying, nullptr);
    carrying->SetTop(true);
    pick(f->FrmParamFurnSelectorRailTop, U("Направляющая верхняя"));
    TFrmRailsParamsSlide::TRollerGroupControls &top = f->RollerGroups[rgTopOutside];
    EXPECT_EQ(top.Left->ComboBox->count(), 1);
    EXPECT_FALSE(top.NoneHint->isHidden());
    EXPECT_EQ(top.NoneHint->text(), U("В базе фурнитуры нет роликовых блоков для направляющей \"%1\".")
                                        .arg(MaterialCaption(carrying->Material())));
    w.aEditCancel->trigger();
}

TEST_F(StarterCatalogueTest, TheUsersFilesStayByteForByte)
{
    // A groove document of the user's, an empty fittings file (the user's
    // too) and a library of the sample's name; the fasteners are missing.
    const QByteArray userCuts = "<?xml version=\"1.0\"?>\n<CutEdge><Cuts><Cut><Name>Мой паз</Name></Cut></Cuts></CutEdge>\n";
    WriteBytes(Target(kFiles[0]), userCuts);
    WriteBytes(Target(kFiles[1]), QByteArray());
    WriteBytes(Target(kFiles[3]), "not a library");

    auto w = std::make_unique<TFrmTalvenors>(QStringList());
    EXPECT_EQ(Bytes(Target(kFiles[0])), userCuts);
    EXPECT_EQ(Bytes(Target(kFiles[1])), QByteArray());
    EXPECT_EQ(Bytes(Target(kFiles[3])), QByteArray("not a library"));
    EXPECT_EQ(Bytes(Target(kFiles[2])), Bytes(Starter(kFiles[2])));
    EXPECT_EQ(VtParams->CutEdgeDoc()->Cuts()->Count(), 1);

    // A later start installs nothing again and touches nothing.
    w.reset();
    WriteBytes(Target(kFiles[2]), "mine now");
    EXPECT_EQ(InstallStarterCatalogue(StarterFolder(), Targets), QStringList());
    EXPECT_EQ(Bytes(Target(kFiles[2])), QByteArray("mine now"));
    EXPECT_EQ(Bytes(Target(kFiles[0])), userCuts);

    // A missing starter folder installs nothing.
    QFile::remove(Target(kFiles[2]));
    EXPECT_EQ(InstallStarterCatalogue(Settings.Dir(QStringLiteral("nowhere")), Targets), QStringList());
    EXPECT_FALSE(QFile::exists(Target(kFiles[2])));
}

// Every sample design builds in the preview without a setup error, and the
// two systems build with their doors into a cabinet niche without a finding
// of the door maker's checks.
TEST_F(StarterCatalogueTest, TheSampleLibraryOpensAndEveryDesignBuilds)
{
    TDoorsLibrary lib;
    ASSERT_TRUE(lib.LoadFromFile(Starter(kFiles[3])));
    ASSERT_EQ(lib.Count(), 5);
    std::set<int> types;
    TDoorParamsPanels *panels = nullptr;
    TDoorParamsCombo *frame = nullptr;
    TDoorParamsCutting *cutting = nullptr;
    TRailParamsOpen *hinged = nullptr;
    TRailParamsSlide *sliding = nullptr;
    for (int i = 0; i < lib.Count(); ++i) {
        TDrParamsCustom *d = lib.Items(i);
        types.insert(d->TypeParams());
        EXPECT_FALSE(d->Name().isEmpty());
        if (auto *p = qobject_cast<TDoorParamsPanels *>(d))
            panels = p;
        if (auto *p = qobject_cast<TDoorParamsCombo *>(d))
            frame = p;
        if (auto *p = qobject_cast<TDoorParamsCutting *>(d))
            cutting = p;
        if (auto *p = qobject_cast<TRailParamsOpen *>(d))
            hinged = p;
        if (auto *p = qobject_cast<TRailParamsSlide *>(d))
            sliding = p;
    }
    EXPECT_EQ(types.size(), 5u);
    ASSERT_TRUE(panels && frame && cutting && hinged && sliding);

    for (int i = 0; i < lib.Count(); ++i) {
        TDrParamsCustom *d = lib.Items(i);
        SCOPED_TRACE(d->Name().toStdString());
        TDesigner3D ds;
        TDoorSetupErrorList errors;
        TDoorsMaker maker;
        maker.Owner = ds.Model();
        maker.SetupErrorList = &errors;
        if (auto *rails = qobject_cast<TRailsParamsCustom *>(d))
            maker.ParamsRails = rails;
        else if (auto *c = qobject_cast<TDoorParamsCutting *>(d))
            maker.ParamsCutting = c;
        else
            maker.ParamsDoor = qobject_cast<TDoorParamsCustom *>(d);
        const bool system = maker.ParamsRails != nullptr;
        ASSERT_TRUE(maker.MakeDoorsPreview(TRange3d{{0, 0, 0}, {system ? 2400.0 : 600, system ? 2400.0 : 1800, 600}}));
        EXPECT_GT(ds.Model()->Count(), 0);
        // The hinged pair hangs on its hinges: two a door.
        if (d == hinged) {
            int hinges = 0;
            for (TObject3D *o : ds.Model()->Enumerate(TFastener::StaticClass()))
                hinges += static_cast<TFastener *>(o)->ParamType() == pftHinge;
            EXPECT_GE(hinges, 4);
        }
        QStringList found;
        for (int e = 0; e < errors.Count(); ++e)
            found << errors[e]->Text;
        EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
    }

    struct TCase
    {
        const char *What;
        TRailsParamsCustom *Rails;
        TDoorParamsCustom *Door;
        TDoorParamsCutting *Cutting;
        double Width, Height;
    } cases[] = {
        {"hinged pair of panel doors", hinged, panels, nullptr, 800, 720},
        {"sliding frame doors with mirror and chipboard", sliding, frame, cutting, 2400, 2400},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TDesigner3D ds;
        TFurnDoorPreview sides;
        sides.Gabarits = TRange3d{{0, 0, 0}, {c.Width, c.Height, 600}};
        sides.SetOwner(ds.Model());
        sides.Make();
        TFurnDrNiche niche;
        niche.Left = sides.PanelLeft;
        niche.Right = sides.PanelRight;
        niche.Top = sides.PanelTop;
        niche.Bottom = sides.PanelBottom;
        TDrParamsSetupParams setup;
        setup.SetDefaults();
        TDoorSetupErrorList errors;
        TDoorsMaker maker;
        maker.SetNiche(niche);
        maker.Owner = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
        maker.ParamsRails = c.Rails;
        maker.ParamsDoor = c.Door;
        maker.ParamsCutting = c.Cutting;
        maker.SetupParams = &setup;
        maker.SetupErrorList = &errors;
        ASSERT_TRUE(maker.MakeDoors());
        maker.CheckErrors();
        EXPECT_GT(maker.Owner->Count(), 0);
        QStringList found;
        for (int e = 0; e < errors.Count(); ++e)
            found << errors[e]->Text;
        EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(StarterCatalogueTest, TheGrooveChooserOffersTheStarterNames)
{
    // Today's empty groove document offered nothing to choose.
    ASSERT_EQ(InstallStarterCatalogue(StarterFolder(), Targets).size(), 4);
    TMaterialBaseLibrary library;
    QStringList grooves, pockets;
    OnDialogs({[&](QDialog *D) {
                   auto *f = qobject_cast<TFormMaterialChooser *>(D);
                   grooves = Shown(f);
                   Type(f->EditFilter, QStringLiteral("стекло"));
                   QTest::keyClick(f->EditFilter, Qt::Key_Return);
               },
               [&](QDialog *D) {
                   pockets = Shown(qobject_cast<TFormMaterialChooser *>(D));
                   D->reject();
               }});
    EXPECT_EQ(library.GetCutName(Settings.Settings, QStringLiteral("ru"), 0), U("Паз под стекло 4 мм"));
    EXPECT_EQ(library.GetPocketName(Settings.Settings, QStringLiteral("ru"), 0), QString());
    EXPECT_EQ(grooves, QStringList({U("Паз под ДВП 4×8"), U("Паз под стекло 4 мм"), U("Паз под направляющую 10×8"),
                                    U("Паз под профиль 3×10"), U("Четверть 8×8"), U("Четверть 10×10")}));
    EXPECT_EQ(pockets, QStringList({U("Выемка под чашку петли 35"), U("Выемка под ручку 40×20")}));
}

// A groove name added, renamed and deleted in the chooser is written to
// "CutEdge.xml" at once; a name used twice is refused with the name given.
TEST_F(StarterCatalogueTest, GrooveNamesAreAddedRenamedAndDeletedInTheChooser)
{
    const QString file = VtParams->CutEdgeFileName();
    TMaterialBaseLibrary library;
    // From an empty document: a new groove is a rectangular groove.
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            EXPECT_TRUE(f->Shown().empty());
            ASSERT_TRUE(f->ButtonAdd->isEnabled());
            f->ButtonAdd->click();
            EXPECT_EQ(f->Shown().size(), 1u);
            QTest::keyClick(f->EditFilter, Qt::Key_Return);
        },
        [](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            SetField(e, 0, QStringLiteral(" Паз 6×12 "));
            SetField(e, 1, QStringLiteral("П6"));
            SetField(e, 2, QStringLiteral("6,5"));
            SetField(e, 3, QStringLiteral("12"));
            QTest::keyClick(e->Editors[3], Qt::Key_Return);
        },
    });
    EXPECT_EQ(library.GetCutName(Settings.Settings, QStringLiteral("ru"), 0), U("Паз 6×12"));
    {
        const auto doc = ReadCutEdge(file);
        const TCutParams *cut = doc->Cuts()->Find(U("Паз 6×12"));
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->FCutType, ctRectangle);
        EXPECT_EQ(cut->FSign, U("П6"));
        EXPECT_EQ(cut->FWidth, 6.5);
        EXPECT_EQ(cut->FDepth, 12);
    }

    // A second name; renaming it to the first is refused, then to a new one
    // taken; Esc leaves the chooser with the change written.
    OnDialogs({
        [](QDialog *D) {
            auto *f = qobject_cast<TFormMaterialChooser *>(D);
            f->ButtonAdd->click();
            EXPECT_EQ(f->Shown().size(), 2u);
            QTest::keyClick(f->ListItems, Qt::Key_F2);
            QTest::keyClick(f->EditFilter, Qt::Key_Escape);
        },
        [](QDialog *D) {
            // Added from the current entry: its values are the start.
            TFormMaterialEntry *e = Entry(D);
            EXPECT_EQ(FieldText(e, 2), QStringLiteral("6.5"));
            SetField(e, 0, QStringLiteral("Паз 8×12"));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
        },
        [this](QDialog *D) {
            TFormMaterialEntry *e = Entry(D);
            EXPECT_EQ(FieldText(e, 0), QStringLiteral("Паз 8×12"));
            SetField(e, 0, QStringLiteral("Паз 6×12"));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(Boxes.Texts(mtError), QStringList(U("Паз \"Паз 6×12\" уже есть в списке.")));
            SetField(e, 0, QStringLiteral("Паз 8×10"));
            SetField(e, 3, QStringLiteral("10"));
            QTest::keyClick(e->Editors[0], Qt::Key_Return);
        },
    });
    EXPECT_EQ(library.GetCutName(Settings.Settings, QStringLiteral("ru"), 0), QString());
    {
        const auto doc = ReadCutEdge(file);
        EXPECT_EQ(doc->Cuts()->Find(U("Паз 8×12")), nullptr);
        ASSERT_NE(doc->Cuts()->Find(U("Паз 8×10")), nullptr);
        EXPECT_EQ(doc->Cuts()->Find(U("Паз 8×10"))->FDepth, 10);
        EXPECT_EQ(doc->Cuts()->Count(), 2);
    }

    // Deleting asks first; No keeps the name, Yes takes it away.
    Boxes.Answers = {mrNo, mrYes};
    OnDialogs({[](QDialog *D) {
        auto *f = qobject_cast<TFormMaterialChooser *>(D);
        Type(f->EditFilter, QStringLiteral("6×12"));
        f->ButtonDelete->click();
        EXPECT_EQ(f->Shown().size(), 1u);
        QTest::keyClick(f->ListItems, Qt::Key_Delete);
        EXPECT_TRUE(f->Shown().empty());
        f->reject();
    }});
    EXPECT_EQ(library.GetCutName(Settings.Settings, QStringLiteral("ru"), 0), QString());
    EXPECT_EQ(Boxes.Texts(mtConfirmation).value(0), U("Удалить паз \"Паз 6×12\" из списка?"));
    const auto doc = ReadCutEdge(file);
    EXPECT_EQ(doc->Cuts()->Find(U("Паз 6×12")), nullptr);
    EXPECT_EQ(doc->Cuts()->Count(), 1);
    // The settings' own document is the one written.
    EXPECT_EQ(VtParams->CutEdgeDoc()->Cuts()->Count(), 1);
}
