// The option kinds of a parameter tree, their factories, their stored keys in
// both forms, and the layout and presentational options of a panel.
#include "editing/ScriptOptionGroup.h"
#include "editing/ScriptOptionKinds.h"

#include "OptionCallbacks.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The root's structure and value events and an option's value changes, in order.
struct TLog : TObject
{
    // One list for both kinds of event, so that their order relative to each other is kept.
    QStringList Events;
    void Structure(TObject *) { Events << QStringLiteral("structure"); }
    void RootValue(TObject *) { Events << QStringLiteral("value"); }
    // The events hold a pointer to this log. Value changes of options below the root arrive here
    // too, because the root passes them on.
    void Listen(TScriptOptions &Root)
    {
        Root.SetOnStructureChange(TNotifyEvent(this, &TLog::Structure));
        Root.SetOnValueChange(TNotifyEvent(this, &TLog::RootValue));
    }
    // Taking the text also empties the log, so each check sees just the events since the last one.
    // An empty text means that nothing was notified.
    QString Take()
    {
        const QString s = Events.join(QStringLiteral(", "));
        Events.clear();
        return s;
    }
};

// A fitting of the tests' own: a name and a file stored under two keys.
class TFakeFurniture : public TScriptFurnitureValue
{
public:
    // The whole stored state of the fake. The tests also write these fields directly, which fires
    // no event.
    QString FName, FFile;
    // Plays the user's answer to the chooser: false is a cancelled choice, true takes Chosen as
    // the new name.
    bool ChooseAnswer = false;
    QString Chosen;
    QString GetName() const override { return FName; }
    void SetName(const QString &AValue) override { FName = AValue; }
    QString GetFileName() const override { return FFile; }
    void SetFileName(const QString &AValue) override { FFile = AValue; }
    // The result tells the option whether anything was chosen. FittingOption expects a change
    // event for true and none for false.
    bool Choose() override
    {
        if (ChooseAnswer)
            FName = Chosen;
        return ChooseAnswer;
    }
    void SaveTo(const TXmlNode &Node) const override
    {
        // Node is const, so the writing goes through a copy. The copy refers to the same element,
        // and the keys therefore land in the caller's document.
        TXmlNode n = Node;
        n.WriteString("Name", FName);
        n.WriteString("File", FFile);
    }
    // A missing node leaves a marker in the name. It lets a test tell being loaded with nothing
    // from not being loaded at all.
    void LoadFrom(const TXmlNode &Node) override
    {
        FName = Node ? Node.ReadString("Name") : QStringLiteral("<absent>");
        FFile = Node ? Node.ReadString("File") : QString();
    }
    void SaveToXBS(TXBSNode *Node) const override
    {
        Node->WriteString("Name", FName);
        Node->WriteString("File", FFile);
    }
    // The same marker for the binary form, where a missing node is a null pointer.
    void LoadFromXBS(const TXBSNode *Node) override
    {
        FName = Node ? Node->ReadString("Name") : QStringLiteral("<absent>");
        FFile = Node ? Node->ReadString("File") : QString();
    }
    void Clear() override
    {
        FName.clear();
        FFile.clear();
    }
    TObject *Impl() override { return this; }
    const TFurnitureInfo *GetInfo() override { return nullptr; }
    void LoadFromFurnInfo(const TFurnitureInfo *) override {}
    // The copy goes through the interface's setters, so the target need not be a TFakeFurniture.
    void SaveToCopy(TScriptFurnitureValue &CopyFurn) const override
    {
        CopyFurn.SetName(FName);
        CopyFurn.SetFileName(FFile);
    }
};

// A root that makes fitting values and answers the material pickers.
class TFurnRoot : public TScriptOptions
{
public:
    using TScriptOptions::TScriptOptions;
    // The answers of the two pickers below. While they are null the pickers report that nothing
    // was chosen, and the options keep what they have.
    std::shared_ptr<IFurnMaterial> Picked;
    std::shared_ptr<IButtMaterial> PickedBand;
    // A base root makes no value object. This override is what puts a TFakeFurniture behind each
    // fitting option of the tree, and Fake() depends on it.
    std::unique_ptr<TScriptFurnitureValue> NewFurnitureValue() override
    {
        return std::make_unique<TFakeFurniture>();
    }
    std::shared_ptr<IFurnMaterial> GetFurnMaterial(TScriptOption *) override { return Picked; }
    std::shared_ptr<IButtMaterial> GetButtMaterial(TScriptOption *) override { return PickedBand; }
};

// Meant for options under a TFurnRoot, where the value is known to be a TFakeFurniture. Under a
// base root the value is null, and so is the result.
TFakeFurniture *Fake(TScriptFurnitureOption *O)
{
    return static_cast<TFakeFurniture *>(O->Value());
}

// A band with every stored value away from its default, and the two that are
// never stored.
std::shared_ptr<IButtMaterial> FullBand()
{
    // The carriage return inside the name is deliberate test data: both stored forms must carry it
    // through unchanged.
    auto band = std::make_shared<TTempButtMaterial>(QStringLiteral("Кромка\rА-17"));
    band->SetThickness(2);
    band->SetWidth(22);
    band->SetIsTape(true);
    band->SetSign(QStringLiteral("▲"));
    band->SetOverhung(1.5);
    // Both stored forms write this mode as the number 2.
    band->SetClipPanel(bcmNotClip);
    band->SetAllowance(0.25);
    band->SetSingleCut(true);
    // The edging and the cut name are the two values that do not reach the files. After a round
    // trip both are expected to be empty.
    band->SetEdging(QStringLiteral("E"));
    band->SetCutName(QStringLiteral("C"));
    return band;
}

// One option of every kind with a value away from its default, or (Defaults)
// every kind left as the factories make it.
void BuildAll(TScriptOptions &R, bool Defaults)
{
    // The order of these calls fixes the index of each option. RoundTripsInBothForms reads them by
    // position, from Items(0) for the text to Items(9) for the fitting, and the expected files
    // list them in the same order, so an option put in between shifts those numbers.
    R.NewString(N("Str"), Defaults ? QString() : QStringLiteral("текст"));
    R.NewBool(N("Bool"), !Defaults);
    // The value left out of the files is 0, not clDefault. clDefault is an ordinary value here and
    // is stored as 536870911.
    R.NewColor(N("Color"), Defaults ? 0 : TScriptOption::clDefault);
    TScriptNumberOption *num = R.NewNumber(N("Num"), 0);
    // The whole-number flag has to come first: the -2.5 set next is then cut to -2, which is the
    // value the files show.
    num->SetWholeNumber(!Defaults);
    num->SetValue(Defaults ? 0 : -2.5);
    // A new list starts on its first item, A. The default case must therefore set the value and
    // index back to an empty text and 0 itself, or both would be written.
    TScriptComboOption *combo = R.NewCombo(N("Combo"), QStringLiteral("A\nB"));
    if (!Defaults)
        combo->ApplyState(QStringLiteral("B"), 1);
    else
        combo->ApplyState(QString(), 0);
    R.NewSelector(N("Sel"), Defaults ? QString() : QStringLiteral("s"));
    R.NewButton(QStringLiteral("Press"));
    // A new material option already holds the root's ДСП 16. Reaching the defaults takes a
    // material without a name and with zero numbers.
    TScriptMaterialOption *mt = R.NewMaterial(N("Mat"));
    if (Defaults)
        mt->SetMaterial(std::make_shared<TTempFurnMaterial>(QString(), 0, 0));
    TScriptButtMaterialOption *band = R.NewButt(N("Band"));
    // The default case sets an empty band, not a null one. The option still has a material then,
    // and its Value element is written even though it has no content.
    band->SetMaterial(Defaults ? std::make_shared<TTempButtMaterial>(QString()) : FullBand());
    // Only the name is filled in. The empty file name is left out of both stored forms.
    TScriptFurnitureOption *furn = R.NewFurniture(N("Furn"));
    if (!Defaults)
        Fake(furn)->FName = QStringLiteral("Петля");
    // The label inside the group makes the files show a nested list of items as well.
    R.NewGroup(N("Group"))->NewLabel(N("Label"));
    R.NewSeparator();
}

// The nodes of a binary form as text: name, a type letter and the value.
void Dump(const TXBSNode *Node, int Depth, QStringList &Out)
{
    // Children are printed depth first, two spaces deeper per level. The nodes of options have an
    // empty name, which is why the expected texts contain lines of bare spaces.
    for (int i = 0; i < Node->Count(); ++i) {
        const TXBSNode *c = Node->GetNode(i);
        QString line = QString(Depth * 2, QLatin1Char(' ')) + QString::fromLatin1(c->Name());
        switch (c->VarType()) {
        case varBoolean: line += c->AsBool() ? QStringLiteral(":b=Y") : QStringLiteral(":b=N"); break;
        case varInteger: line += QStringLiteral(":i=") + QString::number(c->AsInteger()); break;
        // Seventeen digits tell any two different doubles apart, yet a whole value still prints
        // short, as 16.
        case varDouble: line += QStringLiteral(":f=") + QString::number(c->AsFloat(), 'g', 17); break;
        case varUString: line += QStringLiteral(":s=") + c->AsString(); break;
        default: break;
        }
        Out << line;
        Dump(c, Depth + 1, Out);
    }
}

QString DumpOf(const TXBSNode *Node)
{
    QStringList out;
    Dump(Node, 0, out);
    return out.join(QLatin1Char('\n'));
}

// A file that cannot be opened is reported and then reads as empty, because EXPECT does not end
// the function. ASSERT would not compile here, as it needs a function returning void.
QByteArray ReadFile(const QString &Path)
{
    QFile f(Path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Path.toStdString();
    return f.readAll();
}

} // namespace

// --- factories and setters ------------------------------------------------------------------

TEST(ScriptOptionKinds, FactoriesGiveInitialStatesAndNotifyBeforeJoining)
{
    TScriptOptions root;
    TLog log;
    log.Listen(root);

    // A value other than the kind's default notifies before the option joins.
    EXPECT_TRUE(root.NewBool(N("B"), true)->Value());
    EXPECT_EQ(log.Take(), QStringLiteral("value, structure"));
    // These three values equal the defaults of their kinds, so nothing changes and just the
    // joining is reported, once for each option.
    root.NewBool(N("b"), false);
    root.NewNumber(N("n"), 0);
    root.NewString(N("s"), QString());
    EXPECT_EQ(log.Take(), QStringLiteral("structure, structure, structure"));

    // Two items: one sequence for the index, one for the value, then joining.
    TScriptComboOption *combo = root.NewCombo(N("C"), QStringLiteral("A\r\nB\n"));
    // Both line endings separate items, and the one after B does not add an empty third item.
    EXPECT_EQ(combo->ComboItems(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Value(), QStringLiteral("A"));
    EXPECT_EQ(log.Take(), QStringLiteral("value, value, structure"));
    // An empty text gives no items at all, not one empty item.
    EXPECT_TRUE(root.NewCombo(N("E"), QString())->ComboItems().isEmpty());
    log.Take();

    TScriptButtonOption *button = root.NewButton(QStringLiteral("Нажать"));
    // Buttons and separators have no name of their own, and their items in the stored forms have
    // no Name either.
    EXPECT_TRUE(button->Name().IsEmptyOrNull());
    EXPECT_TRUE(button->ReadOnly());
    EXPECT_EQ(button->ValueToString(), QStringLiteral("Нажать"));
    TScriptSeparatorOption *sep = root.NewSeparator();
    EXPECT_TRUE(sep->Name().IsEmptyOrNull());
    EXPECT_TRUE(sep->ReadOnly());
    EXPECT_FALSE(sep->Enabled());
    EXPECT_TRUE(root.NewGroup(N("G"))->ReadOnly());
    // An image is a group whose printed value is the name of its picture.
    TScriptOptionGroup *image = root.NewImage(N("I"), QStringLiteral("pic.png"));
    EXPECT_TRUE(image->ReadOnly());
    EXPECT_EQ(image->ValueToString(), QStringLiteral("pic.png"));
    EXPECT_EQ(root.NewLabel(N("L"))->ValueToString(), QString());

    // The material kinds start with the root's defaults; a fitting under a
    // base root has no value object.
    EXPECT_EQ(root.NewMaterial(N("M"))->MaterialName(), QStringLiteral("ДСП 16"));
    TScriptButtMaterialOption *band = root.NewButt(N("K"));
    ASSERT_TRUE(band->Material());
    EXPECT_EQ(band->Thickness(), 0.5);
    EXPECT_EQ(band->Material()->ClipPanel(), bcmClip);
    EXPECT_EQ(root.NewFurniture(N("F"))->Value(), nullptr);
    // The sum over the whole test: B, b, n, s, C, E, the button, the separator, G, I, L, M, K and
    // F.
    EXPECT_EQ(root.Count(), 14);
}

TEST(ScriptOptionKinds, WhichSettersNotifyAnEqualValue)
{
    TFurnRoot root;
    TLog log;
    log.Listen(root);
    auto mt = std::make_shared<TTempFurnMaterial>(QStringLiteral("M"), 18, 0);
    auto band = std::make_shared<TTempButtMaterial>(QStringLiteral("K"));
    TScriptStrOption *str = root.NewString(N("s"), QStringLiteral("x"));
    TScriptBoolOption *flag = root.NewBool(N("b"), true);
    TScriptColorOption *color = root.NewColor(N("c"), 5);
    TScriptNumberOption *num = root.NewNumber(N("n"), 1);
    TScriptComboOption *combo = root.NewCombo(N("cb"), QStringLiteral("A"));
    TScriptSelectorOption *sel = root.NewSelector(N("sl"), QStringLiteral("x"));
    TScriptMaterialOption *mat = root.NewMaterial(N("m"));
    TScriptButtMaterialOption *butt = root.NewButt(N("k"));
    // The options first get the very objects that the cases set again, so those two cases also
    // repeat an unchanged value. The events of this set-up are then dropped with Take().
    mat->SetMaterial(mt);
    butt->SetMaterial(band);
    log.Take();

    // Notified is the number of value events per call: 0 for a setter that compares first, 1 for
    // one that notifies regardless.
    struct Case
    {
        const char *Name;
        std::function<void()> SetSame;
        int Notified;
    };
    const Case cases[] = {
        {"text", [&] { str->SetValue(QStringLiteral("x")); }, 0},
        {"flag", [&] { flag->SetValue(true); }, 0},
        {"colour", [&] { color->SetValue(5); }, 0},
        {"number", [&] { num->SetValue(1); }, 0},
        {"list value", [&] { combo->SetValue(QStringLiteral("A")); }, 1},
        {"list index", [&] { combo->SetItemIndex(0); }, 1},
        {"selector", [&] { sel->SetValue(QStringLiteral("x")); }, 1},
        {"material", [&] { mat->SetMaterial(mt); }, 1},
        {"band", [&] { butt->SetMaterial(band); }, 1},
    };
    for (const Case &c : cases) {
        // Each value is set twice. A setter that notified the first time and compared the second
        // would give 1, which matches neither 0 nor 2.
        c.SetSame();
        c.SetSame();
        EXPECT_EQ(log.Events.count(QStringLiteral("value")), 2 * c.Notified) << c.Name;
        log.Take();
    }

    // Items and caption notify a change; the list writer and the material's
    // own name, thickness and width do not.
    combo->AddItem(QStringLiteral("B"));
    EXPECT_EQ(log.Take(), QStringLiteral("value"));
    combo->SetComboItems({QStringLiteral("Z")});
    mat->SetMaterialName(QStringLiteral("Новый"));
    mat->SetThickness(19);
    mat->SetWidth(3);
    // Four calls gave no event, yet the three on the material have taken effect, as the next lines
    // show. Code that changes a material this way must announce it itself.
    EXPECT_EQ(log.Take(), QString());
    EXPECT_EQ(mat->MaterialName(), QStringLiteral("Новый"));
    EXPECT_EQ(mat->Thickness(), 19);
    EXPECT_EQ(mat->Width(), 3);
}

TEST(ScriptOptionKinds, WholeNumberTruncatesTowardZeroComparedBeforeTruncation)
{
    TScriptOptions root;
    TScriptNumberOption *num = root.NewNumber(N("n"), 0);
    num->SetWholeNumber(true);
    int changes = 0;
    // The counter is connected after the set-up, so it starts with the first case.
    num->SetOnValueChange(Do([&](TScriptOption *) { ++changes; }));
    // A new value is compared with the stored one before it is cut. 2.7 differs from 0 and stores
    // 2; 2.7 again differs from that 2 and counts as a change, though 2 is stored once more; 2
    // equals it and does nothing. -2.7 stores -2, and -0.4 stores 0, each with one change.
    const struct
    {
        double Set, Stored;
        int Changes;
    } cases[] = {{2.7, 2, 1}, {2.7, 2, 2}, {2, 2, 2}, {-2.7, -2, 3}, {-0.4, 0, 4}};
    for (const auto &c : cases) {
        num->SetValue(c.Set);
        EXPECT_EQ(num->Value(), c.Stored) << c.Set;
        EXPECT_EQ(changes, c.Changes) << c.Set;
    }
}

TEST(ScriptOptionKinds, PrintedValues)
{
    TScriptOptions root;
    // Colours print as hexadecimal with at least six digits: 255 is filled up to 0000FF, while
    // clDefault, 536870911, needs eight.
    EXPECT_EQ(root.NewColor(N("c"), TScriptOption::clDefault)->ValueToString(), QStringLiteral("1FFFFFFF"));
    EXPECT_EQ(root.NewColor(N("c"), 255)->ValueToString(), QStringLiteral("0000FF"));
    EXPECT_EQ(root.NewColor(N("c"), 0)->ValueToString(), QStringLiteral("000000"));
    // Numbers and flags are compared with the conversions of the root and of Variant, so this test
    // does not fix their format itself.
    EXPECT_EQ(root.NewNumber(N("n"), 1.5)->ValueToString(), root.FloatToStr(1.5));
    EXPECT_EQ(root.NewBool(N("b"), true)->ValueToString(), Variant(true).AsString());
    EXPECT_EQ(root.NewSelector(N("s"), QStringLiteral("x"))->ValueToString(), QStringLiteral("x"));

    TScriptMaterialOption *mat = root.NewMaterial(N("m"));
    mat->SetMaterial(std::make_shared<TTempFurnMaterial>(QStringLiteral(" ЛДСП \r123"), 16, 0));
    // The option must print the display form of the name, not the raw text with its blanks and
    // carriage return. The next check makes sure that the part behind the carriage return is still
    // in it.
    EXPECT_EQ(mat->ValueToString(), MaterialToDisplayName(QStringLiteral(" ЛДСП \r123")));
    EXPECT_NE(mat->ValueToString().indexOf(QStringLiteral("123")), -1);
    TScriptButtMaterialOption *band = root.NewButt(N("k"));
    EXPECT_EQ(band->ValueToString(), QStringLiteral("Кромка бук 0,5"));
    band->ClearValue();
    // After the clearing there is no band behind the option, and it prints as an empty text.
    EXPECT_EQ(band->ValueToString(), QString());
}

// --- buttons ---------------------------------------------------------------------------------

TEST(ScriptOptionKinds, SelectorClearsThenTellsItsHandler)
{
    TScriptOptions root;
    TScriptSelectorOption *sel = root.NewSelector(N("s"), QStringLiteral("x"));
    QStringList order;
    // The handler reads the option's value while it runs. The bare "value:" in the list shows that
    // the text was already empty when the change was told, and that the clear handler came after
    // it.
    sel->SetOnValueChange(Do([&](TScriptOption *o) { order << "value:" + static_cast<TScriptSelectorOption *>(o)->Value(); }));
    sel->SetOnClearValue(Do([&](TScriptOption *) { order << QStringLiteral("cleared"); }));
    sel->SetOnClick(Do([&](TScriptOption *) { order << QStringLiteral("click"); }));
    EXPECT_TRUE(sel->CanClearValue());
    sel->ClearValue();
    EXPECT_EQ(order, QStringList({QStringLiteral("value:"), QStringLiteral("cleared")}));
    EXPECT_FALSE(sel->CanClearValue()) << "nothing to clear";
    sel->Click();
    EXPECT_EQ(order.last(), QStringLiteral("click"));
    sel->SetValue(QStringLiteral("y"));
    sel->SetCanClear(false);
    // There is a value again, so the refusal here can come from CanClear alone. Clearing needs
    // both a value and this flag.
    EXPECT_FALSE(sel->CanClearValue()) << "CanClear off, whatever the value";

    // A handler that frees the option ends the clearing there.
    sel->SetCanClear(true);
    sel->SetOnValueChange(Do([](TScriptOption *o) { o->DeleteSelf(); }));
    sel->ClearValue();
    // sel points to a freed option from here on, so the check asks the root instead.
    EXPECT_EQ(root.Count(), 0);
}

TEST(ScriptOptionKinds, MaterialButtonsAskTheRoot)
{
    TFurnRoot root;
    TScriptMaterialOption *mat = root.NewMaterial(N("m"));
    TScriptButtMaterialOption *band = root.NewButt(N("k"));
    const auto before = mat->Material();
    // Both pickers still answer null at this point.
    mat->Click();
    band->Click();
    EXPECT_EQ(mat->Material(), before) << "nothing chosen keeps the value";
    EXPECT_TRUE(band->Material());

    root.Picked = std::make_shared<TTempFurnMaterial>(QStringLiteral("Picked"), 10, 0);
    root.PickedBand = FullBand();
    mat->Click();
    band->Click();
    // The option holds the picked object itself, not a copy of it, so comparing the pointers is
    // enough.
    EXPECT_EQ(mat->Material(), root.Picked);
    EXPECT_EQ(band->Material(), root.PickedBand);

    int materialEvents = 0;
    // The event binds an object and one of its methods, so the counter needs a small TObject that
    // leads back to the local variable.
    struct Count : TObject
    {
        int *N;
        void Fire(TObject *) { ++*N; }
    } counter;
    counter.N = &materialEvents;
    root.SetOnMaterialChange(TNotifyEvent(&counter, &Count::Fire));
    mat->SetActive();
    band->SetActive();
    EXPECT_EQ(root.ActiveMaterial(), root.Picked);
    EXPECT_EQ(root.ActiveButtMaterial(), nullptr) << "a band never becomes the active one";
    // Two options were made active but one event came, because the band option reports nothing to
    // the root here.
    EXPECT_EQ(materialEvents, 1);

    EXPECT_TRUE(band->CanClearValue());
    band->ClearValue();
    EXPECT_FALSE(band->CanClearValue());
    // A cleared band option has no material, and its thickness then reads as 0.
    EXPECT_EQ(band->Thickness(), 0);
}

TEST(ScriptOptionKinds, FittingOption)
{
    // Under a base root there is no value object: nothing happens at all.
    TScriptOptions base;
    TScriptFurnitureOption *none = base.NewFurniture(N("f"));
    // The same object is offered to both options: the first has nowhere to put it, the second
    // copies it.
    TFakeFurniture given;
    given.FName = QStringLiteral("Ручка");
    int changes = 0;
    none->SetOnValueChange(Do([&](TScriptOption *) { ++changes; }));
    none->Click();
    none->ClearValue();
    none->SetValue(&given);
    EXPECT_FALSE(none->CanClearValue());
    EXPECT_EQ(none->ValueToString(), QString());
    EXPECT_EQ(changes, 0);

    TFurnRoot root;
    TScriptFurnitureOption *furn = root.NewFurniture(N("f"));
    // The counter is shared with the option above, which left it at 0, so the totals below belong
    // to this option.
    furn->SetOnValueChange(Do([&](TScriptOption *) { ++changes; }));
    ASSERT_NE(Fake(furn), nullptr);
    EXPECT_FALSE(furn->CanClearValue());

    // Another object is copied in through its stored form; the own one is ignored.
    given.FFile = QStringLiteral("handle.f3d");
    furn->SetValue(&given);
    EXPECT_EQ(Fake(furn)->FName, QStringLiteral("Ручка"));
    EXPECT_EQ(Fake(furn)->FFile, QStringLiteral("handle.f3d"));
    // The option kept its own object and took over just the two texts, so a later change to given
    // does not reach it.
    EXPECT_NE(furn->Value(), &given);
    // This would be a copy onto itself. It is skipped without an event, and the count stays at 1.
    furn->SetValue(furn->Value());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(furn->ValueToString(), QStringLiteral("Ручка"));

    Fake(furn)->Chosen = QStringLiteral("Петля");
    furn->Click();
    EXPECT_EQ(changes, 1) << "nothing chosen";
    Fake(furn)->ChooseAnswer = true;
    furn->Click();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(furn->ValueToString(), QStringLiteral("Петля"));
    EXPECT_TRUE(furn->CanClearValue());
    furn->ClearValue();
    EXPECT_EQ(changes, 3);
    // The value object stays and is merely emptied, unlike a cleared band option, whose material
    // becomes null.
    EXPECT_TRUE(furn->Value()->Empty());
}

// --- stored forms -------------------------------------------------------------------------------

struct KindFiles : ::testing::Test
{
    // Each test gets a new folder that is deleted with the fixture, so fixed names such as all.xml
    // do not collide.
    QTemporaryDir Dir;
};

TEST_F(KindFiles, OptionFileOfEveryKind)
{
    // The folder given to the root is the base for the bare file names passed to Save() and
    // Load().
    TFurnRoot root(Dir.path());
    BuildAll(root, false);
    root.Save(QStringLiteral("all.xml"));
    // Written out in full, so the order of the keys, the indentation and the omissions are all
    // fixed. The number appears as -2, already cut when it was set. The material's width of 0, the
    // band's edging and cut name and the fitting's empty file name have no element.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Options>\n"
                                "  <Items>\n"
                                "    <Item Name=\"Str\">\n"
                                "      <Value>текст</Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Bool\">\n"
                                "      <Value>Y</Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Color\">\n"
                                "      <Value>536870911</Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Num\">\n"
                                "      <Value>-2</Value>\n"
                                "      <WholeNumber>Y</WholeNumber>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Combo\">\n"
                                "      <Value>B</Value>\n"
                                "      <ItemIndex>1</ItemIndex>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Sel\">\n"
                                "      <Value>s</Value>\n"
                                "    </Item>\n"
                                "    <Item>\n"
                                "      <ReadOnly>Y</ReadOnly>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Mat\">\n"
                                "      <Value>\n"
                                "        <Name>ДСП 16</Name>\n"
                                "        <Thickness>16</Thickness>\n"
                                "      </Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Band\">\n"
                                "      <Value>\n"
                                "        <Name>Кромка\rА-17</Name>\n"
                                "        <Thickness>2</Thickness>\n"
                                "        <Width>22</Width>\n"
                                "        <Tape>Y</Tape>\n"
                                "        <Sign>▲</Sign>\n"
                                "        <Overhung>1.5</Overhung>\n"
                                "        <Clip>2</Clip>\n"
                                "        <Allowance>0.25</Allowance>\n"
                                "        <SingleCut>Y</SingleCut>\n"
                                "      </Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Furn\">\n"
                                "      <Value>\n"
                                "        <Name>Петля</Name>\n"
                                "      </Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Group\">\n"
                                "      <ReadOnly>Y</ReadOnly>\n"
                                "      <Items>\n"
                                "        <Item Name=\"Label\" />\n"
                                "      </Items>\n"
                                "    </Item>\n"
                                "    <Item>\n"
                                "      <Enabled>N</Enabled>\n"
                                "      <ReadOnly>Y</ReadOnly>\n"
                                "    </Item>\n"
                                "  </Items>\n"
                                "</Options>\n";
    EXPECT_EQ(ReadFile(Dir.filePath(QStringLiteral("all.xml"))).toStdString(), expected.toStdString());

    // Every default left out; the material and band keep their "Value"
    // element, the fitting its value object's.
    TFurnRoot plain(Dir.path());
    BuildAll(plain, true);
    plain.Save(QStringLiteral("plain.xml"));
    // Most options shrink to their names. ReadOnly and Enabled still appear on the button, the
    // group and the separator, because the factories set them away from the general defaults.
    const QByteArray plainExpected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Options>\n"
                                     "  <Items>\n"
                                     "    <Item Name=\"Str\" />\n"
                                     "    <Item Name=\"Bool\" />\n"
                                     "    <Item Name=\"Color\" />\n"
                                     "    <Item Name=\"Num\" />\n"
                                     "    <Item Name=\"Combo\" />\n"
                                     "    <Item Name=\"Sel\" />\n"
                                     "    <Item>\n"
                                     "      <ReadOnly>Y</ReadOnly>\n"
                                     "    </Item>\n"
                                     "    <Item Name=\"Mat\">\n"
                                     "      <Value />\n"
                                     "    </Item>\n"
                                     "    <Item Name=\"Band\">\n"
                                     "      <Value />\n"
                                     "    </Item>\n"
                                     "    <Item Name=\"Furn\">\n"
                                     "      <Value />\n"
                                     "    </Item>\n"
                                     "    <Item Name=\"Group\">\n"
                                     "      <ReadOnly>Y</ReadOnly>\n"
                                     "      <Items>\n"
                                     "        <Item Name=\"Label\" />\n"
                                     "      </Items>\n"
                                     "    </Item>\n"
                                     "    <Item>\n"
                                     "      <Enabled>N</Enabled>\n"
                                     "      <ReadOnly>Y</ReadOnly>\n"
                                     "    </Item>\n"
                                     "  </Items>\n"
                                     "</Options>\n";
    EXPECT_EQ(ReadFile(Dir.filePath(QStringLiteral("plain.xml"))).toStdString(), plainExpected.toStdString());
}

TEST_F(KindFiles, BinaryNodesOfEveryKind)
{
    TFurnRoot root;
    BuildAll(root, false);
    // The document is itself the top node, so the tree is written into it in memory without a
    // file.
    TXBSDoc doc;
    root.SaveToNode(&doc);
    // Compared with the option file, the values keep their types here, the flags have the short
    // keys RO and En, and the material's width is written although it is 0.
    const QString expected = QStringLiteral(
        "Items\n"
        "  \n    Name:s=Str\n    Value:s=текст\n"
        "  \n    Name:s=Bool\n    Value:b=Y\n"
        "  \n    Name:s=Color\n    Value:i=536870911\n"
        "  \n    Name:s=Num\n    Value:f=-2\n    WholeNumber:b=Y\n"
        "  \n    Name:s=Combo\n    Value:s=B\n    ItemIndex:i=1\n"
        "  \n    Name:s=Sel\n    Value:s=s\n"
        "  \n    RO:b=Y\n"
        "  \n    Name:s=Mat\n    Value\n      Name:s=ДСП 16\n      Thickness:f=16\n      Width:f=0\n"
        "  \n    Name:s=Band\n    Value\n      Name:s=Кромка\rА-17\n      Thickness:f=2\n      Width:f=22\n"
        "      Tape:b=Y\n      Sign:s=▲\n      Overhung:f=1.5\n      Clip:i=2\n      Allowance:f=0.25\n"
        "      SingleCut:b=Y\n"
        "  \n    Name:s=Furn\n    Value\n      Name:s=Петля\n"
        "  \n    Name:s=Group\n    RO:b=Y\n    Items\n      \n        Name:s=Label\n"
        "  \n    En:b=N\n    RO:b=Y");
    EXPECT_EQ(DumpOf(&doc).toStdString(), expected.toStdString());

    // Defaults: a number 0 and the material and band numbers are written all
    // the same; texts, false flags and zero integers are not.
    TFurnRoot plain;
    BuildAll(plain, true);
    TXBSDoc plainDoc;
    plain.SaveToNode(&plainDoc);
    // Num keeps its zero but loses WholeNumber, which is a false flag. The band keeps its four
    // numbers, while Tape and SingleCut go as false flags, Clip as a zero integer, and Name and
    // Sign as empty texts.
    const QString plainExpected = QStringLiteral(
        "Items\n"
        "  \n    Name:s=Str\n"
        "  \n    Name:s=Bool\n"
        "  \n    Name:s=Color\n"
        "  \n    Name:s=Num\n    Value:f=0\n"
        "  \n    Name:s=Combo\n"
        "  \n    Name:s=Sel\n"
        "  \n    RO:b=Y\n"
        "  \n    Name:s=Mat\n    Value\n      Thickness:f=0\n      Width:f=0\n"
        "  \n    Name:s=Band\n    Value\n      Thickness:f=0\n      Width:f=0\n      Overhung:f=0\n"
        "      Allowance:f=0\n"
        "  \n    Name:s=Furn\n    Value\n"
        "  \n    Name:s=Group\n    RO:b=Y\n    Items\n      \n        Name:s=Label\n"
        "  \n    En:b=N\n    RO:b=Y");
    EXPECT_EQ(DumpOf(&plainDoc).toStdString(), plainExpected.toStdString());
}

TEST_F(KindFiles, RoundTripsInBothForms)
{
    TFurnRoot saved(Dir.path());
    BuildAll(saved, false);
    saved.Save(QStringLiteral("all.xml"));
    TXBSDoc doc;
    saved.SaveToNode(&doc);
    TXBSDoc reread;
    // The binary form is passed on as raw bytes and parsed anew. The second run thus reads what a
    // stored document would hold, not the nodes still in memory.
    reread.SetRawByteStr(doc.RawByteStr());

    for (bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "option file" : "binary");
        TFurnRoot copy(Dir.path());
        // The copy starts with the same options at their defaults, so the values checked below can
        // have come just from the stored form.
        BuildAll(copy, true);
        if (xml)
            ASSERT_TRUE(copy.Load(QStringLiteral("all.xml")));
        else
            copy.LoadFromNode(&reread);
        // The positions follow the calls in BuildAll(). Items(6) is the button, which has no value
        // to compare.
        auto *str = dynamic_cast<TScriptStrOption *>(copy.Items(0));
        EXPECT_EQ(str->Value(), QStringLiteral("текст"));
        EXPECT_TRUE(dynamic_cast<TScriptBoolOption *>(copy.Items(1))->Value());
        EXPECT_EQ(dynamic_cast<TScriptColorOption *>(copy.Items(2))->Value(), TScriptOption::clDefault);
        auto *num = dynamic_cast<TScriptNumberOption *>(copy.Items(3));
        // The fraction was lost when the value was set, before saving, so -2 comes back and not
        // -2.5.
        EXPECT_EQ(num->Value(), -2);
        EXPECT_TRUE(num->WholeNumber());
        auto *combo = dynamic_cast<TScriptComboOption *>(copy.Items(4));
        EXPECT_EQ(combo->Value(), QStringLiteral("B"));
        EXPECT_EQ(combo->ItemIndex(), 1);
        EXPECT_EQ(dynamic_cast<TScriptSelectorOption *>(copy.Items(5))->Value(), QStringLiteral("s"));
        auto *mat = dynamic_cast<TScriptMaterialOption *>(copy.Items(7));
        EXPECT_EQ(mat->MaterialName(), QStringLiteral("ДСП 16"));
        EXPECT_EQ(mat->Thickness(), 16);
        const auto band = dynamic_cast<TScriptButtMaterialOption *>(copy.Items(8))->Material();
        ASSERT_TRUE(band);
        EXPECT_EQ(band->Name(), QStringLiteral("Кромка\rА-17"));
        EXPECT_EQ(band->Thickness(), 2);
        EXPECT_EQ(band->Width(), 22);
        EXPECT_TRUE(band->IsTape());
        EXPECT_EQ(band->Sign(), QStringLiteral("▲"));
        EXPECT_EQ(band->Overhung(), 1.5);
        EXPECT_EQ(band->ClipPanel(), bcmNotClip);
        EXPECT_EQ(band->Allowance(), 0.25);
        EXPECT_TRUE(band->SingleCut());
        EXPECT_EQ(band->Edging(), QString()) << "not stored";
        EXPECT_EQ(band->CutName(), QString()) << "not stored";
        EXPECT_EQ(Fake(dynamic_cast<TScriptFurnitureOption *>(copy.Items(9)))->FName, QStringLiteral("Петля"));
    }
}

TEST_F(KindFiles, MissingValueKeepsTheMaterialDropsTheBandAndTellsTheFitting)
{
    // Saved without a band; a material option and a fitting saved as plain
    // options (no "Value").
    TFurnRoot saved(Dir.path());
    // An empty text is not written, so these two string options leave items that carry the right
    // names but have no Value.
    saved.NewString(N("Mat"), QString());
    // With its band cleared the option writes no Value at all, unlike the empty band in
    // BuildAll(), which leaves an empty one.
    saved.NewButt(N("Band"))->ClearValue();
    saved.NewString(N("Furn"), QString());
    saved.Save(QStringLiteral("bare.xml"));
    TXBSDoc doc;
    saved.SaveToNode(&doc);
    // Item 1 is the band. This makes sure that the node is really missing before the loading of
    // such a document is tested.
    EXPECT_EQ(doc.FindNode("Items")->GetNode(1)->FindNode("Value"), nullptr);

    for (bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "option file" : "binary");
        TFurnRoot copy(Dir.path());
        TScriptMaterialOption *mat = copy.NewMaterial(N("Mat"));
        const auto material = mat->Material();
        TScriptButtMaterialOption *band = copy.NewButt(N("Band"));
        TScriptFurnitureOption *furn = copy.NewFurniture(N("Furn"));
        if (xml)
            ASSERT_TRUE(copy.Load(QStringLiteral("bare.xml")));
        else
            copy.LoadFromNode(&doc);
        // The same missing value has three outcomes: the material option keeps the object it had,
        // the band option ends without one, and the fitting option passes the absence on to its
        // value object, which leaves its marker.
        EXPECT_EQ(mat->Material(), material);
        EXPECT_EQ(band->Material(), nullptr);
        EXPECT_EQ(Fake(furn)->FName, QStringLiteral("<absent>"));
    }
}

TEST_F(KindFiles, DamagedBinaryValuesCountAsMissing)
{
    TXBSDoc doc;
    TXBSNode *items = doc.NodeNew("Items");
    // Options are stored as nameless nodes below Items. The Name child tells which option a node
    // belongs to, so it has to match the names used further down.
    TXBSNode *num = items->NodeNew(QByteArrayView());
    num->WriteString("Name", QStringLiteral("n"));
    num->WriteString("Value", QStringLiteral("not a number"));
    TXBSNode *band = items->NodeNew(QByteArrayView());
    band->WriteString("Name", QStringLiteral("k"));
    TXBSNode *value = band->NodeNew("Value");
    // A text stands where a number belongs, and 77 is not one of the clip modes.
    value->WriteString("Thickness", QStringLiteral("thick"));
    value->WriteInteger("Clip", 77);

    TScriptOptions root;
    TScriptNumberOption *n = root.NewNumber(N("n"), 5);
    TScriptButtMaterialOption *k = root.NewButt(N("k"));
    root.LoadFromNode(&doc);
    // The text cannot be read as a number. The value becomes 0 and does not stay at the 5 it had
    // before loading.
    EXPECT_EQ(n->Value(), 0);
    // The Value node itself is there, so the option gets a band. Its thickness is 0, not the 0.5
    // of the band the option started with.
    ASSERT_TRUE(k->Material());
    EXPECT_EQ(k->Thickness(), 0);
    EXPECT_EQ(k->Material()->ClipPanel(), bcmNone) << "an unknown clip mode";
}

// --- layout ---------------------------------------------------------------------------------------

TEST(ScriptOptionLayout, DefaultsAreReadWithoutMakingALayout)
{
    TScriptOptions root;
    TScriptStrOption *opt = root.NewString(N("s"), QString());
    EXPECT_EQ(opt->Margins(), (TScriptMargins{3, 3, 3, 3}));
    EXPECT_EQ(opt->Align(), 0);
    EXPECT_EQ(opt->Alignment(), 0);
    EXPECT_FALSE(opt->AlignWithMargins());
    // Asked after the four getters, to show that reading the defaults did not make a layout.
    EXPECT_FALSE(opt->HasLayout());

    opt->SetHasLayout(true);
    EXPECT_FALSE(opt->HasLayout()) << "true does nothing";
    // The setters make the layout that SetHasLayout(true) refused to make.
    opt->SetMargins(1, 2, 3, 4);
    opt->SetAlign(5);
    ASSERT_TRUE(opt->HasLayout());
    EXPECT_EQ(opt->Margins(), (TScriptMargins{1, 2, 3, 4}));
    EXPECT_EQ(opt->Align(), 5);
    // false throws the layout away with its values, and the getters answer with the defaults again
    // instead of 1, 2, 3, 4 and 5.
    opt->SetHasLayout(false);
    EXPECT_FALSE(opt->HasLayout());
    EXPECT_EQ(opt->Margins(), (TScriptMargins{3, 3, 3, 3}));
    EXPECT_EQ(opt->Align(), 0);

    TScriptLabelOption *label = root.NewLabel(N("l"));
    EXPECT_FALSE(label->WordWrap());
    // The test called no setter on the label, yet it has a layout, unlike the text option above.
    EXPECT_TRUE(label->HasLayout()) << "a label's word wrap lives in its layout";
}

TEST(ScriptOptionLayout, RightBottomAndAssign)
{
    TScriptOptionLayout a;
    // The end is position plus size, so 10 and 20 give 30. A negative position is the exception:
    // -5 with a size of 100 gives -1, not 95.
    const struct
    {
        int Pos, Size, End;
    } cases[] = {{-5, 100, -1}, {10, 20, 30}, {0, 0, 0}};
    for (const auto &c : cases) {
        a.SetLeft(c.Pos);
        a.SetWidth(c.Size);
        a.SetTop(c.Pos);
        a.SetHeight(c.Size);
        EXPECT_EQ(a.Right(), c.End) << c.Pos;
        EXPECT_EQ(a.Bottom(), c.End) << c.Pos;
    }

    TScriptOptionLayout b;
    b.SetName(QStringLiteral("n"));
    b.SetFullName(QStringLiteral("Полное"));
    b.SetLeft(1);
    b.SetTop(2);
    b.SetWidth(3);
    b.SetHeight(4);
    b.SetAlign(9);
    b.SetMargins(0, 0, 0, 0);
    b.SetWordWrap(true);
    // These values differ from those of b or are missing there, so the checks after Assign() can
    // tell which fields are copied.
    a.SetAlign(7);
    a.SetAlignment(6);
    a.SetAlignWithMargins(true);
    int notified = 0;
    struct Count : TObject
    {
        int *N;
        void Fire(TObject *) { ++*N; }
    } counter;
    counter.N = &notified;
    // Connected after the setters above, so the count covers Assign() and what follows it.
    a.SetOnLayoutChanged(TNotifyEvent(&counter, &Count::Fire));
    // Assign() takes over the names, the position and the size, but leaves the align, the
    // alignment, the margin flag and the word wrap of the target as they were. It notifies nobody,
    // so a caller that needs the layout redrawn must see to that itself.
    a.Assign(b);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(a.Name(), QStringLiteral("n"));
    EXPECT_EQ(a.FullName(), QStringLiteral("Полное"));
    // 1 + 3 and 2 + 4, so position and size both came from b.
    EXPECT_EQ(a.Right(), 4);
    EXPECT_EQ(a.Bottom(), 6);
    EXPECT_EQ(a.Align(), 7);
    EXPECT_EQ(a.Alignment(), 6);
    EXPECT_TRUE(a.AlignWithMargins());
    EXPECT_EQ(a.Margins(), TScriptMargins());
    EXPECT_FALSE(a.WordWrap());

    a.SetMargins(1, 1, 1, 1);
    a.SetAlign(7);
    EXPECT_EQ(notified, 2) << "once for four margins; also an unchanged value";
}

TEST(ScriptOptionLayout, ChangesNotifyTheOptionAndTheStructure)
{
    TScriptOptions root;
    TLog log;
    log.Listen(root);
    TScriptOption *group = root.NewGroup(N("g"));
    TScriptLabelOption *label = group->NewLabel(N("l"));
    int groupChanges = 0;
    group->SetOnChange(Do([&](TScriptOption *) { ++groupChanges; }));
    log.Take();

    // The four fields are set one after another, and each reports a value and a structure event.
    // One more structure event closes the call, which makes nine.
    label->SetLayout(1, 2, 3, 4);
    EXPECT_EQ(log.Take(), QStringLiteral("value, structure, value, structure, value, structure, value, structure, "
                                         "structure"));
    EXPECT_EQ(groupChanges, 4) << "the change climbs through the owner";
    EXPECT_EQ(label->Layout()->Right(), 4);
    EXPECT_EQ(label->Layout()->Bottom(), 6);

    // The root's own layout notifies its change but no extra structure.
    root.SetAlign(1);
    EXPECT_EQ(log.Take(), QStringLiteral("value"));

    // A handler freeing the option in the middle of SetLayout ends it there.
    label->SetOnChange(Do([](TScriptOption *o) { o->DeleteSelf(); }));
    label->SetLayout(5, 6, 7, 8);
    // The first of the four changes already freed the label, and the rest must not touch it. The
    // pointer is dangling now, so the check asks the group.
    EXPECT_EQ(group->Count(), 0);
}

// --- group picture ----------------------------------------------------------------------------------

TEST_F(KindFiles, GroupPicture)
{
    // Unequal sides, so that swapping width and height would be noticed.
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(Dir.filePath(QStringLiteral("pic.png")), "PNG"));
    // A raster picture under a metafile's name: only a metafile reader may
    // read it, in either letter case.
    ASSERT_TRUE(QFile::copy(Dir.filePath(QStringLiteral("pic.png")), Dir.filePath(QStringLiteral("pic.EMF"))));

    TScriptOptions root(Dir.path());
    TLog log;
    log.Listen(root);
    TScriptOptionGroup *group = root.NewImage(N("g"), QStringLiteral("missing.png"));
    // A picture that cannot be found gives a size of 0 by 0 and no failure.
    EXPECT_EQ(group->Width(), 0);
    EXPECT_EQ(group->Height(), 0);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter has a block of its own, so it is done with the canvas before the pixel is
        // read.
        QPainter p(&canvas);
        group->Draw(p, QRect(0, 0, 10, 10));
    }
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::white).rgb()) << "nothing drawn";

    // Loading is tried once per name: a file that appears later is not seen.
    ASSERT_TRUE(QFile::copy(Dir.filePath(QStringLiteral("pic.png")), Dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(group->Width(), 0);
    log.Take();
    group->SetImage(QStringLiteral("missing.png"));
    EXPECT_EQ(log.Take(), QString()) << "the same name changes nothing";
    // A new name reports a structure change and allows another attempt at loading, which finds the
    // 7 by 5 picture.
    group->SetImage(QStringLiteral("pic.png"));
    EXPECT_EQ(log.Take(), QStringLiteral("structure"));
    EXPECT_EQ(group->Width(), 7);
    EXPECT_EQ(group->Height(), 5);
    {
        QPainter p(&canvas);
        group->Draw(p, QRect(0, 0, 10, 10));
    }
    // Drawn unscaled from the corner, the picture would cover rows 0 to 4 only. Red at (5, 5)
    // therefore needs the stretching to 10 by 10.
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::red).rgb()) << "scaled into the rectangle";

    group->SetImage(QStringLiteral("pic.EMF"));
    // The content is a PNG that loaded well under its other name, so the ending alone is what
    // rules it out here.
    EXPECT_EQ(group->Width(), 0) << "a metafile no installed reader knows";
    EXPECT_EQ(group->Height(), 0);

    group->SetMaxHeight(40);
    group->SetMaxHeight(40);
    group->SetScrollable(true);
    // The new image gives the first event and the first SetMaxHeight(40) the second. The repeated
    // height and SetScrollable(true) add none.
    EXPECT_EQ(log.Take(), QStringLiteral("structure, structure")) << "image, then MaxHeight once";
}
