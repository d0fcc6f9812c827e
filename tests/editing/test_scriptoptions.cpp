// The parameter tree: notifications and their guard, weak pointers, inherited
// states, and the option file and structured binary forms.
#include "editing/ScriptOptions.h"

#include "OptionCallbacks.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A number-valued option of the tests' own, made the way every kind is.
class TTestValueOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;

    double Value() const noexcept { return FValue; }
    // An equal value returns before anything is raised, so writing the default 0 to a fresh option
    // stays silent, and a test that wants a notification must pass a number different from the
    // stored one.
    void SetValue(double AValue)
    {
        if (AValue == FValue)
            return;
        FValue = AValue;
        // This has to stay the last statement. The handlers run inside the call, and some tests
        // free the option or its entire tree from them, so no member may be touched once it
        // returns. FValue is stored beforehand, so the handlers already read the new number.
        ValueChanged();
    }
    void SaveToXml(const TXmlNode &Node) const override
    {
        // The base writes first, which puts the name, the flags and the child items ahead of
        // Value. SavedBytes compares the file byte for byte, so swapping the two calls would break
        // it.
        TScriptOption::SaveToXml(Node);
        // The last argument is the default: a value equal to 0 writes no element, which is why
        // "Size" and "A" appear in the expected files without a Value.
        TXmlNode(Node).WriteFloat("Value", FValue, 0);
    }
    void LoadFromXml(const TXmlNode &Node) override
    {
        TScriptOption::LoadFromXml(Node);
        // The field is assigned directly instead of through SetValue, so loading raises no
        // ValueChanged. When the element is missing the value becomes 0, matching the default that
        // SaveToXml leaves out.
        FValue = Node.ReadFloat("Value", 0);
    }
    void SaveToXBS(TXBSNode *Node) const override
    {
        TScriptOption::SaveToXBS(Node);
        // The double goes in unrounded, so 1/3 comes back exactly, while the text form cuts it to
        // eight digits.
        Node->WriteFloat("Value", FValue);
    }
    void LoadFromXBS(const TXBSNode *Node) override
    {
        TScriptOption::LoadFromXBS(Node);
        // As with the XML form, SetValue is bypassed. The single notification after a binary load
        // therefore comes from LoadFromNode and not from the options being read.
        FValue = Node->ReadFloat("Value", 0);
    }

private:
    double FValue = 0;
};

TTestValueOption *NewValue(TScriptOption *Parent, const Variant &Name, double Value = 0)
{
    // The lambda runs on the new option before it joins Parent. A nonzero Value thus raises the
    // root's value event first and the structure event second; with 0, SetValue returns early and
    // just the structure event remains. Parent owns the result, so callers keep a plain pointer.
    return Parent->NewOption<TTestValueOption>(Name, [&](TTestValueOption &o) { o.SetValue(Value); });
}

TTestValueOption *Val(TScriptOption *Option)
{
    // The cast yields null for an option of another kind, and callers dereference the result
    // unchecked, so pass options made by NewValue.
    return dynamic_cast<TTestValueOption *>(Option);
}

// Records the root's events and the options' callbacks in order.
struct TEventLog : TObject
{
    // One entry per notification in order of arrival. Tests clear the list between steps, so that
    // each comparison covers the calls made since.
    QStringList Events;
    void Structure(TObject *) { Events << QStringLiteral("structure"); }
    void RootValue(TObject *) { Events << QStringLiteral("root value"); }
    void Material(TObject *) { Events << QStringLiteral("material"); }
    void Listen(TScriptOptions &Root)
    {
        Root.SetOnStructureChange(TNotifyEvent(this, &TEventLog::Structure));
        Root.SetOnValueChange(TNotifyEvent(this, &TEventLog::RootValue));
    }
    // OnValueValidate, OnValueChange and OnChange of Option, by their names.
    void Watch(TScriptOption *Option, const QString &Name)
    {
        // Name is captured by value because the callbacks outlive this call, while the log itself
        // is captured by pointer and must still exist when they fire. Setting a callback replaces
        // the one before it, so a test that installs its own validator after Watch loses the
        // "validate" entry.
        Option->SetOnValueValidate(Do([this, Name](TScriptOption *) { Events << "validate " + Name; }));
        Option->SetOnValueChange(Do([this, Name](TScriptOption *) { Events << "value " + Name; }));
        Option->SetOnChange(Do([this, Name](TScriptOption *) { Events << "change " + Name; }));
    }
    std::string Str() const { return Events.join(QStringLiteral("; ")).toStdString(); }
};

// The events expected, as TEventLog::Str shows them.
std::string L(std::initializer_list<const char *> Items)
{
    QStringList r;
    for (const char *s : Items)
        r << QString::fromUtf8(s);
    // The separator must be the one TEventLog::Str uses. An empty list gives an empty string, the
    // same as a log without events.
    return r.join(QStringLiteral("; ")).toStdString();
}

} // namespace

// --- notifications ----------------------------------------------------------------

TEST(ScriptOptions, FactoryNotifiesAValueOtherThanTheDefaultBeforeJoining)
{
    TScriptOptions root;
    TEventLog log;
    log.Listen(root);
    TScriptOption *group = NewValue(&root, N("Group"));
    EXPECT_EQ(log.Str(), L({"structure"})) << "a default value notifies no value change";
    log.Events.clear();

    // 600 differs from the initial 0, so SetValue notifies from within the factory, before the
    // option is a child of the group. That gives "root value" ahead of "structure".
    TTestValueOption *v = NewValue(group, N("Width"), 600);
    EXPECT_EQ(log.Str(), L({"root value", "structure"}));
    EXPECT_EQ(v->Owner(), group);
    EXPECT_EQ(v->Options(), &root);
    EXPECT_EQ(v->Name(), N("Width"));
    ASSERT_EQ(group->Count(), 1);
    EXPECT_EQ(group->Items(0), v);
    // With one child the valid index is 0. An index equal to the count raises instead of answering
    // null.
    EXPECT_THROW(group->Items(1), EListError);
}

namespace {

// Root, a group and a value option in it; the root's events and the group's
// callbacks are logged.
struct Chain : ::testing::Test
{
    // Declaration order matters: group and v are built from root by their initializers, and the
    // constructor body attaches the log afterwards. Creating the fixture therefore leaves no
    // entries, and the tests start with an empty log.
    TScriptOptions root;
    TScriptOption *group = NewValue(&root, N("Group"));
    TTestValueOption *v = NewValue(group, N("Width"));
    TEventLog log;
    Chain()
    {
        log.Listen(root);
        log.Watch(group, "group");
    }
};

} // namespace

// The changed option runs its validator, OnValueChange and OnChange in that order. The ancestors
// then run just their OnChange, from the nearest upwards, and the root's value event closes the
// chain. The group and the root are watched for validation too, yet log none.
TEST_F(Chain, ValueChangeRunsValidationHandlersAndClimbsToTheRoot)
{
    log.Watch(v, "v");
    log.Watch(&root, "root");

    v->SetValue(1);
    EXPECT_EQ(log.Str(), L({"validate v", "value v", "change v", "change group", "change root", "root value"}));
    EXPECT_FALSE(root.IsUpdating());

    // A validator that rejects the value: it stays, the chain goes on, and
    // Validate reports it later.
    log.Events.clear();
    v->SetOnValueValidate(Do([](TScriptOption *s) { s->SetValueValid(false); }));
    v->SetValue(-1);
    EXPECT_EQ(v->Value(), -1);
    EXPECT_FALSE(v->ValueValid());
    EXPECT_EQ(log.Str(), L({"value v", "change v", "change group", "change root", "root value"}));
    // Validate asks v's validator again, and that one still rejects the value, so the answer for
    // the tree is false.
    EXPECT_FALSE(root.Validate());
}

TEST(ScriptOptions, ValueNotificationsNeverNest)
{
    TScriptOptions root;
    TTestValueOption *a = NewValue(&root, N("A"));
    TTestValueOption *b = NewValue(&root, N("B"));
    TEventLog log;
    log.Listen(root);
    log.Watch(b, "b");
    // Both handlers run while a's own notification is under way. They store 5 and then 6 in b, but
    // the root is already updating, so b's three watched callbacks stay silent and the log holds
    // just the root event raised for a.
    a->SetOnValueChange(Do([&](TScriptOption *) { b->SetValue(5); }));
    a->SetOnChange(Do([&](TScriptOption *) { b->SetValue(6); }));

    a->SetValue(1);
    EXPECT_EQ(b->Value(), 6) << "the values are stored";
    EXPECT_EQ(log.Str(), L({"root value"})) << "only the first change notifies";

    // A caller's own update bracket silences value notifications, not the
    // structure ones.
    log.Events.clear();
    root.BeginUpdate();
    // Inside the bracket a's handlers do not run either, so b keeps its 6. The value change leaves
    // no entry, and the one "structure" comes from SetEnabled.
    a->SetValue(2);
    a->SetEnabled(false);
    root.EndUpdate();
    EXPECT_EQ(log.Str(), L({"structure"}));
}

TEST_F(Chain, HandlerThatFreesItsSenderStopsTheChain)
{
    // The option is destroyed while its own OnChange is running. The notifying code must notice
    // this before it climbs to the group, and must still bring the update counter back, which
    // IsUpdating shows below.
    v->SetOnChange(Do([](TScriptOption *s) { s->DeleteSelf(); }));
    v->SetValue(3);
    EXPECT_EQ(group->Count(), 0);
    EXPECT_TRUE(log.Events.isEmpty()) << "no ancestor's OnChange, no root value notification, no structure one";
    EXPECT_FALSE(root.IsUpdating());

    // Freed from the validator and from OnValueChange: nothing after it runs.
    for (int step = 0; step < 2; ++step) {
        TTestValueOption *w = NewValue(group, N("W"));
        // Making W has just logged a structure event; it is dropped here so that the log covers
        // SetValue alone.
        log.Events.clear();
        int later = 0;
        TOptionCallback kill = Do([](TScriptOption *s) { s->DeleteSelf(); });
        // In the first round the validator frees the option, so both OnValueChange and OnChange
        // must be skipped. In the second OnValueChange frees it, which leaves OnChange as the one
        // that must not run. Either way the count stays 0.
        if (step == 0) {
            w->SetOnValueValidate(kill);
            w->SetOnValueChange(Do([&](TScriptOption *) { ++later; }));
        } else
            w->SetOnValueChange(kill);
        w->SetOnChange(Do([&](TScriptOption *) { ++later; }));
        w->SetValue(1);
        EXPECT_EQ(later, 0) << step;
        EXPECT_TRUE(log.Events.isEmpty()) << step;
    }
}

// The root is held by a unique_ptr so that a handler can destroy it in the middle of the
// notification. The option v dies with it, so after SetValue the test may look at the root pointer
// and nothing else.
TEST(ScriptOptions, HandlerThatFreesTheWholeTreeIsSafe)
{
    auto root = std::make_unique<TScriptOptions>();
    TTestValueOption *v = NewValue(root.get(), N("Width"));
    v->SetOnValueChange(Do([&](TScriptOption *) { root.reset(); }));
    v->SetValue(1);
    EXPECT_EQ(root, nullptr);
}

// The exception passes out through SetValue. Were the update counter left raised, later value
// changes would be silenced, so the second SetValue doubles as proof. It uses 2 because 1 was
// stored before the handler threw, and setting 1 again would return early.
TEST_F(Chain, HandlerThatRaisesRestoresTheCounter)
{
    v->SetOnValueChange(Do([](TScriptOption *) { throw EConvertError(QStringLiteral("bad")); }));
    EXPECT_THROW(v->SetValue(1), EConvertError);
    EXPECT_FALSE(root.IsUpdating());
    EXPECT_TRUE(log.Events.isEmpty()) << "the rest of the chain does not run";
    v->SetOnValueChange(TOptionCallback());
    v->SetValue(2);
    EXPECT_EQ(log.Str(), L({"change group", "root value"}));
}

TEST(ScriptOptions, EventIsCalledInsteadOfTheCallable)
{
    struct TReceiver : TObject
    {
        int Calls = 0;
        void Handle(TScriptOption *) { ++Calls; }
    } receiver;
    int callable = 0;
    TOptionCallback c = TOptionEvent(&receiver, &TReceiver::Handle);
    EXPECT_TRUE(c.Assigned());
    // The callback now holds an event and a callable together. Call runs the event while it is set
    // and falls back to the callable once Event is cleared below. Both ignore their sender, so
    // null can be passed.
    c.SetCallable(Do([&](TScriptOption *) { ++callable; }).Callable);
    c.Call(nullptr);
    EXPECT_EQ(receiver.Calls, 1);
    EXPECT_EQ(callable, 0);
    c.Event = nullptr;
    c.Call(nullptr);
    EXPECT_EQ(callable, 1);
    EXPECT_FALSE(TOptionCallback().Assigned());
}

TEST(ScriptOptions, StructureNotifications)
{
    TScriptOptions root;
    TTestValueOption *v = NewValue(&root, N("A"));
    TEventLog log;
    log.Listen(root);
    log.Watch(v, "v");
    // Each raises the structure notification, also when nothing changes.
    v->SetEnabled(true);
    v->SetChildrenEnabled(true);
    v->SetVisible(true);
    v->SetExpanded(true);
    v->SetName(N("B"));
    EXPECT_EQ(log.Str(), L({"structure", "structure", "structure", "structure", "structure"}));

    log.Events.clear();
    // The rename before this ran no value chain. With the name editable, a rename counts as a
    // change of value as well: the two calls together give one structure event followed by v's
    // validation, change callbacks and the root's event.
    v->SetNameEditable(true);
    v->SetName(N("C"));
    EXPECT_EQ(log.Str(), L({"structure", "validate v", "value v", "change v", "root value"}));

    log.Events.clear();
    // The four setters together raise a single root value event, and none of them runs v's own
    // callbacks, although v is still being watched.
    v->SetBackColor(0xFF);
    v->SetReadOnly(true);
    v->SetStore(false);
    v->SetTag(3);
    EXPECT_EQ(log.Str(), L({"root value"}));

    log.Events.clear();
    NewValue(v, N("x"));
    NewValue(v, N("y"));
    // The three entries expected below are the two additions and Clear. A structure event from
    // DeleteSelf would make them four.
    v->Items(0)->DeleteSelf();
    EXPECT_EQ(v->Count(), 1);
    v->Clear();
    EXPECT_EQ(v->Count(), 0);
    EXPECT_EQ(log.Str(), L({"structure", "structure", "structure"})) << "DeleteSelf raises none";
}

TEST(ScriptOptions, OptionJoinsOnlyTheOptionItWasMadeFor)
{
    TScriptOptions root;
    TScriptOption *a = NewValue(&root, N("A"));
    // The constructor argument fixes the owner, so an option made for a is refused by the root.
    // Neither failed call changes the list: the count stays at 1.
    EXPECT_THROW(root.AddChild(std::make_unique<TScriptOption>(a)), EInvalidOperation);
    EXPECT_THROW(root.AddChild(nullptr), EInvalidOperation);
    EXPECT_EQ(root.Count(), 1);
}

TEST(ScriptOptions, MenusAreOwnedButNotChildren)
{
    TScriptOptions root;
    TScriptOption *a = NewValue(&root, N("A"));
    EXPECT_FALSE(a->HasPopupMenu());
    // PopupMenu creates the menu on first use and answers the same object afterwards, while
    // HasPopupMenu asks without creating one. Use the latter for a mere check.
    TScriptOption *menu = a->PopupMenu();
    EXPECT_TRUE(a->HasPopupMenu());
    EXPECT_EQ(a->PopupMenu(), menu);
    EXPECT_EQ(menu->Owner(), a);
    EXPECT_EQ(menu->Options(), &root);
    EXPECT_EQ(a->Count(), 0);
    NewValue(menu, N("Copy"));
    a->DropDownMenu();
    EXPECT_TRUE(a->HasDropDownMenu());

    // A menu deleting itself is freed by the option that holds it.
    menu->DeleteSelf();
    EXPECT_FALSE(a->HasPopupMenu());
    EXPECT_TRUE(a->HasDropDownMenu());

    // A root belongs to whoever made it.
    root.DeleteSelf();
    // The root lives on the stack, so DeleteSelf must leave it alone; its child is still there
    // afterwards.
    EXPECT_EQ(root.Count(), 1);
}

TEST(ScriptOptions, InheritedStates)
{
    TScriptOptions root;
    TScriptOption *grand = NewValue(&root, N("G"));
    TScriptOption *parent = NewValue(grand, N("P"));
    TScriptOption *child = NewValue(parent, N("C"));

    // ChildrenEnabled acts on what lies below the option and not on the option itself: G stays
    // enabled, while P and through it C are disabled. Disabling P afterwards likewise reaches down
    // to C but not up to G.
    grand->SetChildrenEnabled(false);
    EXPECT_TRUE(grand->IsEnabled());
    EXPECT_FALSE(parent->IsEnabled());
    EXPECT_FALSE(child->IsEnabled());
    grand->SetChildrenEnabled(true);
    parent->SetEnabled(false);
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_TRUE(grand->IsEnabled());

    root.SetVisible(false);
    EXPECT_FALSE(child->IsVisible());
    root.SetVisible(true);
    EXPECT_TRUE(child->IsVisible());

    EXPECT_EQ(child->BackColor(), TScriptOption::clDefault) << "a root left at the default answers it";
    // An option without a colour of its own takes the nearest one above it. C first answers G's
    // 0x00FF00 and, once P has a colour, P's 0x0000FF, with G unaffected.
    grand->SetBackColor(0x00FF00);
    EXPECT_EQ(child->BackColor(), 0x00FF00);
    parent->SetBackColor(0x0000FF);
    EXPECT_EQ(child->BackColor(), 0x0000FF);
    EXPECT_EQ(grand->BackColor(), 0x00FF00);
}

TEST(ScriptOptions, ValidateAsksEveryOption)
{
    TScriptOptions root;
    TScriptOption *a = NewValue(&root, N("A"));
    TScriptOption *b = NewValue(&root, N("B"));
    int asked = 0;
    a->SetOnValueValidate(Do([&](TScriptOption *s) { ++asked; s->SetValueValid(false); }));
    b->SetOnValueValidate(Do([&](TScriptOption *) { ++asked; }));
    // The walk must not stop at the first failure: a is rejected, yet b is asked as well, which
    // makes two calls. b's handler leaves the flag alone, so b stays valid.
    EXPECT_FALSE(root.Validate());
    EXPECT_EQ(asked, 2) << "the options after a failure are asked too";
    EXPECT_FALSE(a->ValueValid());
    EXPECT_TRUE(b->ValueValid());
}

TEST(WeakPtr, AnswersNullOnceTheObjectIsGone)
{
    auto obj = std::make_unique<TScriptOption>();
    // Three pointers cover three moments of release: b while the object lives, a after it has
    // gone, and c by an explicit Release while its reference is still held.
    TWeakRef a = obj->NewWeakPtr();
    TWeakRef b = obj->NewWeakPtr();
    TWeakRef c = obj->NewWeakPtr();
    EXPECT_TRUE(a->Valid());
    EXPECT_EQ(b->Value(), obj.get());
    b.reset();   // released while the object lives
    obj.reset();
    EXPECT_FALSE(a->Valid());
    EXPECT_EQ(a->Value(), nullptr);
    EXPECT_FALSE(c->Valid());
    a.reset();   // released after: touches nothing
    static_cast<TWeakPtr *>(c.get())->Release();
    EXPECT_FALSE(c->Valid());
}

// --- the root ------------------------------------------------------------------------

TEST(ScriptOptions, AbsolutePath)
{
    const QChar sep = QDir::separator();
    const QString dir = QStringLiteral("/data/doors");
    struct Case
    {
        // With no current folder the path comes back unchanged, and an empty path gives the folder
        // itself. A folder that already ends in a separator gets no second one, and an absolute
        // path ignores the folder. The slash inside "sub/a.xml" is kept; just the joining
        // separator is the platform's.
        QString Current, Path, Expected;
    } cases[] = {
        {QString(), QStringLiteral("a.xml"), QStringLiteral("a.xml")},
        {dir, QString(), dir},
        {dir, QStringLiteral("a.xml"), dir + sep + QStringLiteral("a.xml")},
        {dir + sep, QStringLiteral("a.xml"), dir + sep + QStringLiteral("a.xml")},
        {dir, QStringLiteral("sub/a.xml"), dir + sep + QStringLiteral("sub/a.xml")},
        {dir, QStringLiteral("/etc/a.xml"), QStringLiteral("/etc/a.xml")},
    };
    for (const Case &c : cases) {
        TScriptOptions root(c.Current);
        EXPECT_EQ(root.AbsolutePath(c.Path), c.Expected) << c.Current.toStdString() << " + " << c.Path.toStdString();
    }
    TScriptOptions root(dir);
    const QString bad = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    try {
        root.AbsolutePath(bad);
        FAIL();
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid characters in path"));
    }
    // Save and Load raise for a path with a null character in it. That differs from a file that is
    // merely missing or damaged, for which Load returns false.
    EXPECT_THROW(root.Save(bad), EArgumentException);
    EXPECT_THROW(root.Load(bad), EArgumentException);
}

TEST(ScriptOptions, RootDefaults)
{
    TScriptOptions root;
    EXPECT_EQ(root.Options(), &root);
    EXPECT_EQ(root.Owner(), nullptr);
    EXPECT_EQ(root.GetDigitsCount(), 15);
    EXPECT_EQ(root.FormatVariant(Variant(int32_t(5))), QStringLiteral("5"));
    EXPECT_EQ(root.GetFurnMaterial(&root), nullptr);
    EXPECT_EQ(root.GetButtMaterial(&root), nullptr);
    EXPECT_EQ(root.NewDoorsMaker(nullptr), nullptr);

    auto mat = root.GetDefaultFurnMaterial();
    EXPECT_EQ(mat->Name(), QStringLiteral("ДСП 16"));
    EXPECT_EQ(mat->Thickness(), 16);
    EXPECT_EQ(mat->Width(), 0);
    auto band = root.GetDefaultButtMaterial();
    EXPECT_EQ(band->Name(), QStringLiteral("Кромка бук 0,5"));
    EXPECT_EQ(band->Thickness(), 0.5);
    EXPECT_EQ(band->ClipPanel(), bcmClip);

    TEventLog log;
    root.SetOnMaterialChange(TNotifyEvent(&log, &TEventLog::Material));
    // Setting null on a fresh root changes nothing and raises nothing. The two real materials
    // further down raise one event apiece.
    root.SetActiveMaterial(nullptr);
    root.SetActiveButtMaterial(nullptr);
    EXPECT_TRUE(log.Events.isEmpty());
    root.SetActiveMaterial(mat);
    root.SetActiveButtMaterial(band);
    EXPECT_EQ(root.ActiveMaterial(), mat);
    EXPECT_EQ(root.ActiveButtMaterial(), band);
    EXPECT_EQ(log.Str(), L({"material", "material"}));
}

// --- the option file ----------------------------------------------------------------

namespace {

struct OptionFile : ::testing::Test
{
    // Dir has to be declared before Root, whose initializer takes its path. The folder is removed
    // again when the fixture is destroyed.
    QTemporaryDir Dir;
    TScriptOptions Root{Dir.path()};

    // Group "Size" {"Ширина" 600, Height 1/3, 5: 2}, a hidden option without a
    // name, "Skip" not stored.
    void Build(TScriptOptions &R)
    {
        // The tests reach these options by index: 0 is "Size", 1 the nameless one, 2 "Skip", and
        // within "Size" the number 5 stands at 2. Keep the order when adding to the tree.
        TScriptOption *size = NewValue(&R, N("Size"));
        NewValue(size, N("Ширина"), 600);
        NewValue(size, N("Height"), 1.0 / 3);
        NewValue(size, Variant(int32_t(5)), 2);
        size->SetChildrenEnabled(false);
        TScriptOption *hidden = NewValue(&R, Variant(), 7);
        hidden->SetVisible(false);
        hidden->SetReadOnly(true);
        TScriptOption *skip = NewValue(&R, N("Skip"), 9);
        skip->SetStore(false);
        skip->SetEnabled(false);
    }

    QByteArray ReadFile(const QString &Name) const
    {
        QFile f(Dir.filePath(Name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void WriteFile(const QString &Name, const QByteArray &Bytes) const
    {
        QFile f(Dir.filePath(Name));
        // ASSERT_TRUE returns from the function and so needs a void one. ReadFile returns bytes,
        // hence its EXPECT_TRUE.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
};

} // namespace

// Flags are written where they differ from their defaults, and 1/3 is cut to eight digits. "Skip"
// keeps its place with a bare name, although its value is 9 and it is disabled, because items are
// matched by position on loading.
TEST_F(OptionFile, SavedBytes)
{
    Build(Root);
    Root.Save(QStringLiteral("opts.xml"));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Options>\n"
                                "  <Items>\n"
                                "    <Item Name=\"Size\">\n"
                                "      <ChildrenEnabled>N</ChildrenEnabled>\n"
                                "      <Items>\n"
                                "        <Item Name=\"Ширина\">\n"
                                "          <Value>600</Value>\n"
                                "        </Item>\n"
                                "        <Item Name=\"Height\">\n"
                                "          <Value>0.33333333</Value>\n"
                                "        </Item>\n"
                                "        <Item Name=\"5\">\n"
                                "          <Value>2</Value>\n"
                                "        </Item>\n"
                                "      </Items>\n"
                                "    </Item>\n"
                                "    <Item>\n"
                                "      <Visible>N</Visible>\n"
                                "      <ReadOnly>Y</ReadOnly>\n"
                                "      <Value>7</Value>\n"
                                "    </Item>\n"
                                "    <Item Name=\"Skip\" />\n"
                                "  </Items>\n"
                                "</Options>\n";
    EXPECT_EQ(ReadFile(QStringLiteral("opts.xml")), expected);

    // Defaults everywhere: no flag at all.
    TScriptOptions plain(Dir.path());
    NewValue(&plain, N("A"));
    plain.Save(QStringLiteral("plain.xml"));
    EXPECT_EQ(ReadFile(QStringLiteral("plain.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Options>\n  <Items>\n    <Item Name=\"A\" />\n"
                         "  </Items>\n</Options>\n"));
}

TEST_F(OptionFile, RoundTripRoundsNumbersToEightDigits)
{
    Build(Root);
    Root.Save(QStringLiteral("opts.xml"));
    TScriptOptions copy(Dir.path());
    Build(copy);
    TScriptOption *size = copy.Items(0);
    // The copy is made to differ from the saved tree wherever the test looks, so that a load which
    // did nothing could not pass. The changes to "Skip" must survive instead, as its entry is not
    // read.
    size->SetChildrenEnabled(true);
    Val(size->Items(0))->SetValue(1);
    Val(size->Items(1))->SetValue(0);
    copy.Items(1)->SetVisible(true);
    copy.Items(2)->SetEnabled(true);
    Val(copy.Items(2))->SetValue(1);

    TEventLog log;
    log.Listen(copy);
    ASSERT_TRUE(copy.Load(QStringLiteral("opts.xml")));
    EXPECT_TRUE(log.Events.isEmpty()) << "loading notifies nobody";
    EXPECT_FALSE(size->ChildrenEnabled());
    EXPECT_EQ(Val(size->Items(0))->Value(), 600);
    EXPECT_EQ(Val(size->Items(1))->Value(), 0.33333333);
    EXPECT_EQ(Val(size->Items(2))->Value(), 2) << "the saved name \"5\" matches the number 5";
    EXPECT_FALSE(copy.Items(1)->Visible());
    EXPECT_TRUE(copy.Items(1)->ReadOnly());
    EXPECT_TRUE(copy.Items(2)->Enabled()) << "an option not stored is not read";
    EXPECT_EQ(Val(copy.Items(2))->Value(), 1);
}

TEST_F(OptionFile, ItemsMatchByPositionAndName)
{
    // Saved before "New" was inserted between A and B, with an item too many.
    WriteFile(QStringLiteral("old.xml"), "<Whatever><Items>"
                                          "<Item Name=\"A\"><Value>1</Value></Item>"
                                          "<Item Name=\"B\"><Value>2</Value></Item>"
                                          "<Item Name=\"C\"><Value>3</Value></Item>"
                                          "<Item Name=\"D\"><Value>4</Value></Item>"
                                          "</Items></Whatever>");
    TScriptOption *a = NewValue(&Root, N("A"), -1);
    TScriptOption *inserted = NewValue(&Root, N("New"), -1);
    TScriptOption *b = NewValue(&Root, N("B"), -1);
    TScriptOption *d = NewValue(&Root, N("D"), -1);
    ASSERT_TRUE(Root.Load(QStringLiteral("old.xml"))) << "the root element's name is not checked";
    // Item by item: 0 is A against A and is read; 1 is New against B and 2 is B against C, both
    // left at -1; 3 is D against D and gives 4. A mismatch skips that position without searching
    // for the name elsewhere.
    EXPECT_EQ(Val(a)->Value(), 1);
    EXPECT_EQ(Val(inserted)->Value(), -1);
    EXPECT_EQ(Val(b)->Value(), -1) << "B now stands where C was saved";
    EXPECT_EQ(Val(d)->Value(), 4) << "D lines up again";
}

TEST_F(OptionFile, MissingOrDamagedFileLeavesTheTree)
{
    Build(Root);
    WriteFile(QStringLiteral("bad.xml"), "<Options><Items><Item Name=\"Size\"><Value>1</Val");
    WriteFile(QStringLiteral("empty.xml"), "");
    for (const char *name : {"missing.xml", "bad.xml", "empty.xml"}) {
        // Load answers false for these files instead of raising, and applies nothing from them,
        // even though bad.xml breaks off after a matching "Size" item has begun.
        EXPECT_FALSE(Root.Load(QString::fromUtf8(name))) << name;
        EXPECT_EQ(Val(Root.Items(0)->Items(0))->Value(), 600) << name;
        EXPECT_TRUE(Root.Items(1)->ReadOnly()) << name;
    }
    // A file that cannot be written raises and leaves no file behind.
    EXPECT_THROW(Root.Save(QStringLiteral("no/such/folder/opts.xml")), Exception);
}

// --- the structured binary form ---------------------------------------------------------

TEST_F(OptionFile, BinaryNodeKeysAndTypedNames)
{
    Build(Root);
    TXBSDoc doc;
    Root.SaveToNode(&doc);

    // Root: only "Items"; names keep their types; flags only where not default.
    ASSERT_EQ(doc.Count(), 1);
    const TXBSNode *items = doc.FindNode("Items");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Count(), 3);
    const TXBSNode *size = items->GetNode(0);
    // Item nodes carry no node name, so they are reached by index. The option's own name is a
    // child node called "Name", placed first.
    EXPECT_TRUE(size->Name().isEmpty());
    EXPECT_EQ(size->GetNode(0)->Name(), QByteArray("Name"));
    EXPECT_EQ(size->ReadVariant("Name"), N("Size"));
    EXPECT_EQ(size->GetNode(1)->Name(), QByteArray("ChildEn"));
    EXPECT_EQ(size->GetNode(1)->VarType(), varBoolean);
    EXPECT_FALSE(size->GetNode(1)->AsBool());
    const TXBSNode *inner = size->FindNode("Items");
    ASSERT_EQ(inner->Count(), 3);
    EXPECT_EQ(inner->GetNode(1)->ReadFloat("Value"), 1.0 / 3) << "full precision";
    // The number 5 stays an integer here, whereas the text file turns it into the attribute "5".
    EXPECT_EQ(inner->GetNode(2)->FindNode("Name")->VarType(), varInteger);
    const TXBSNode *hidden = items->GetNode(1);
    EXPECT_EQ(hidden->FindNode("Name"), nullptr) << "an unassigned name is left out";
    EXPECT_NE(hidden->FindNode("Vis"), nullptr);
    EXPECT_NE(hidden->FindNode("RO"), nullptr);
    EXPECT_EQ(hidden->FindNode("En"), nullptr);
    const TXBSNode *skip = items->GetNode(2);
    EXPECT_EQ(skip->Count(), 1) << "a child not stored keeps only its name";

    TXBSDoc plain;
    TScriptOptions empty;
    empty.SaveToNode(&plain);
    // A root with no children and default flags writes nothing, not even an empty "Items".
    EXPECT_EQ(plain.Count(), 0);
}

TEST_F(OptionFile, BinaryRoundTripPlainAndAsDataBlock)
{
    Build(Root);
    for (bool block : {false, true}) {
        SCOPED_TRACE(block ? "data block" : "plain node");
        TXBSDoc doc;
        TXBSNode *node = doc.NodeNew("Params");
        if (block)
            Root.SaveToNodeStream(node);
        else
            Root.SaveToNode(node);
        // SaveToNodeStream packs the tree into the node's data, while SaveToNode builds child
        // nodes and leaves the data empty. LoadFromNode below takes either without being told
        // which.
        EXPECT_EQ(node->DataSize() > 0, block);

        // Stored and read back through the document's bytes.
        TXBSDoc reread;
        reread.SetRawByteStr(doc.RawByteStr());

        TScriptOptions copy;
        Build(copy);
        Val(copy.Items(0)->Items(1))->SetValue(0);
        copy.Items(1)->SetReadOnly(false);
        TEventLog log;
        log.Listen(copy);
        log.Watch(&copy, "root");
        // Unlike Load from a file, this notifies: the root's OnChange runs once, then its value
        // event. No validator and no OnValueChange is called, although the root is watched for
        // both.
        copy.LoadFromNode(reread.FindNode("Params"));
        EXPECT_EQ(Val(copy.Items(0)->Items(1))->Value(), 1.0 / 3);
        EXPECT_TRUE(copy.Items(1)->ReadOnly());
        EXPECT_FALSE(copy.Items(0)->ChildrenEnabled());
        EXPECT_EQ(log.Str(), L({"change root", "root value"})) << "one change notification after loading";
    }
}

TEST_F(OptionFile, DamagedBinaryFormsLeaveTheTree)
{
    Build(Root);
    TXBSDoc doc;
    TXBSNode *items = doc.NodeNew("Items");
    // A flag of a type no flag has, a name that is no text: counted missing.
    TXBSNode *first = items->NodeNew(QByteArrayView());
    first->WriteString("Name", QStringLiteral("Size"));
    first->WriteString("ChildEn", QStringLiteral("maybe"));
    Root.Items(0)->SetChildrenEnabled(false);
    // The unreadable flag is reset to its default of true and does not keep the false set above.
    // The item has no "Items" node, so the children of "Size" are left as they were, which the
    // final check for 600 relies on.
    Root.LoadFromNode(&doc);
    EXPECT_TRUE(Root.Items(0)->ChildrenEnabled());

    // A data block that is no document, and a block holding a block.
    TXBSDoc outer;
    TXBSNode *junk = outer.NodeNew("Junk");
    junk->SetData("not a document", 14);
    EXPECT_THROW(Root.LoadFromNode(junk), EStreamError);
    TXBSDoc nested;
    // This document carries data directly at its root. Wrapped into a node below, it makes a block
    // whose content is again a block, and that second level is refused.
    nested.SetData("xx", 2);
    TXBSNode *twice = outer.NodeNew("Twice");
    const QByteArray bytes = nested.RawByteStr();
    twice->SetData(bytes.constData(), int(bytes.size()));
    EXPECT_THROW(Root.LoadFromNode(twice), EReadError);
    EXPECT_EQ(Val(Root.Items(0)->Items(0))->Value(), 600);
}
