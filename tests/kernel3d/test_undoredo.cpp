// The undo history of a 3D model: steps, folding, groups, delayed recording,
// the stored "Undo" section and object properties.
#include "Kernel3DTestUtil.h"

#include "kernel3d/Materials3D.h"
#include "kernel3d/ObjectProperties.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/Classes.h"

#include <cmath>

namespace {

// The object's name, written on every object.
class TNameProperty : public TObjectPropertyClassT<TNameProperty>
{
public:
    TNameProperty() : TObjectPropertyClassT("TNameProperty") {}
    QString GetName() const override { return QStringLiteral("Имя"); }
    bool Support(TObject *Obj) const override { return dynamic_cast<TObject3D *>(Obj) != nullptr; }
    // The cast is unchecked, so the object must already have passed Support, where the type is
    // tested. An object that is no TObject3D must not get this far.
    Variant GetValue(TObject *Obj) const override { return static_cast<TObject3D *>(Obj)->Name(); }
    void SetValue(TObject *Obj, const Variant &V) const override
    {
        static_cast<TObject3D *>(Obj)->SetName(V.AsString());
    }
};

// A box's width; PropData picks the axis (0 x, 1 y).
class TWidthProperty : public TObjectPropertyClassT<TWidthProperty>
{
public:
    TWidthProperty() : TObjectPropertyClassT("TWidthProperty") {}
    // An object that is no box answers Null, which the combined value of several objects skips. An
    // axis other than 1 means x, so 0 and 2 both read Size.x.
    Variant GetValue2(TObject *Obj, const Variant &Data) const override
    {
        auto *b = dynamic_cast<TTestBox *>(Obj);
        if (!b)
            return Variant::Null();
        return Data.AsInteger() == 1 ? b->Size.y : b->Size.x;
    }
    // Writes the same axis that GetValue2 reads. An object that is no box is left alone without an
    // error, so a mixed selection can be written in one go.
    void SetValue2(TObject *Obj, const Variant &Data, const Variant &V) const override
    {
        if (auto *b = dynamic_cast<TTestBox *>(Obj))
            (Data.AsInteger() == 1 ? b->Size.y : b->Size.x) = V.AsDouble();
    }
};

// Reads only.
class TUIDProperty : public TObjectPropertyClassT<TUIDProperty>
{
public:
    TUIDProperty() : TObjectPropertyClassT("TUIDProperty") {}
    // No setter is overridden here, and that is what makes a TObjectProperty over this class
    // report ReadOnly further down.
    Variant GetValue(TObject *Obj) const override { return static_cast<TObject3D *>(Obj)->UID(); }
};

// The registry is handed the addresses of these objects, not copies, so they live at namespace
// scope and outlast every fixture that uses them.
const TNameProperty NameProp;
const TWidthProperty WidthProp;
const TUIDProperty UIDProp;

// Stored property steps name their property by class name, so the classes must be registered
// before a history is read back. The fixture constructor calls this for each test; the initializer
// of the local static runs once per process, which keeps the same property from being registered
// twice. UIDProp stays out, as it is used directly and no step stores it.
void RegisterTestProperties()
{
    static const bool done = [] {
        TRegisteredPropertiesList::Instance().RegisterProperty(&NameProp);
        TRegisteredPropertiesList::Instance().RegisterProperty(&WidthProp);
        return true;
    }();
    (void)done;
}

QByteArray DocBytes(TXBSDoc &Doc)
{
    TMemoryStream ms;
    Doc.SaveToStream(ms);
    return ms.ToByteArray();
}

struct Undo3D : Kernel3DTest
{
    // The designer DS belongs to the base class and so exists before U takes its address.
    // Registration comes before any test body, because reading a property step needs the registry
    // filled.
    Undo3D() { RegisterTestProperties(); }
    TUndo3D U{&DS};
    int Changes = 0;
    void OnChange(TObject *) { ++Changes; }

    // The whole model as stored bytes.
    QByteArray ModelBytes()
    {
        TXBS3D doc(&DS);
        doc.SaveList(M, doc.ModelNode());
        return DocBytes(doc);
    }
    // The history saved as an "Undo" section, as bytes.
    QByteArray UndoBytes(const TUndo3D &H)
    {
        TXBS3D doc(&DS);
        H.SaveTo(doc.NodeNew("Undo"));
        return DocBytes(doc);
    }
    // The step has to be opened before the position changes, since Transforming stores the state
    // that undo will put back. With the two lines swapped, the new position would be stored and
    // undoing would move nothing.
    void Move(TObject3D *Obj, double X)
    {
        U.Transforming(Obj, QStringLiteral("Сдвиг"));
        Obj->SetPosition({X, 0, 0});
    }
};

} // namespace

// A new step made after an undo does not cut off the undone ones. They stay in the list, followed
// by a fold that stands for having undone them. Five moves, an undo of three and one more move
// give 5 + 1 + 1 = 7 entries: moves at 0 to 4, the fold at 5 with depth 3, the new move at 6.
TEST_F(Undo3D, FoldKeepsUndoneStepsReachable)
{
    TTestBox *b = NewBox();
    for (int i = 1; i <= 5; ++i)
        Move(b, i);
    U.Undo(3);
    EXPECT_EQ(b->Position().x, 2);
    Move(b, 10);

    ASSERT_EQ(U.OpCount(), 7);
    EXPECT_EQ(U.ActiveIndex(), 7);
    EXPECT_EQ(U.RCount(), 0);
    auto *fold = dynamic_cast<TUndoOperation *>(U.GetUndoOp(5));
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->Depth(), 3);
    EXPECT_EQ(fold->Name(), QStringLiteral("Отмена 3 действий"));

    // Undoing the new step, then the fold, replays the three undone steps.
    U.UndoLast();
    EXPECT_EQ(b->Position().x, 2);
    U.UndoLast();
    EXPECT_EQ(b->Position().x, 5);
    EXPECT_EQ(U.ActiveIndex(), 5);
    // Back through the first five steps to the start, and all the way forward.
    U.Undo(5);
    EXPECT_EQ(b->Position().x, 0);
    // Going forward passes through the fold too: the five moves lead to x = 5, the fold takes the
    // last three back to x = 2, and the seventh entry sets x = 10.
    U.Redo(7);
    EXPECT_EQ(b->Position().x, 10);
    // The index counts the entries that are done, so 6 undoes just the last move. Entries 0 to 5
    // stay made, the fold among them, and x returns to the 2 that the fold left.
    U.SetActiveIndex(6);
    EXPECT_EQ(b->Position().x, 2);
    EXPECT_TRUE(U.GetUndoOp(5)->Made());
    EXPECT_FALSE(U.GetUndoOp(6)->Made());
}

// The box b is moved once and the other box 99 times, which fills the history to exactly 100 steps
// with nothing dropped. The 101st step pushes out the oldest, which is the move of b. Numbers from
// ActiveOperationNumber keep their meaning across the drop, because FirstOperationNumber rises
// from 0 to 1 instead of the steps being renumbered.
TEST_F(Undo3D, MaxUndoDropsTheOldestAndReportsChange)
{
    TTestBox *b = NewBox();
    TTestBox *other = NewBox();
    const int start = U.ActiveOperationNumber();
    Move(b, 1);
    const int afterFirst = U.ActiveOperationNumber();
    for (int i = 2; i <= 100; ++i)
        Move(other, i);
    EXPECT_EQ(U.FirstOperationNumber(), 0);
    // Counted from after its own move, b is untouched, since the other 98 or so moves concern
    // another object. Counted from start, its move lies in between.
    EXPECT_FALSE(U.IsObjectChanged(b, afterFirst));
    EXPECT_TRUE(U.IsObjectChanged(b, start));
    Move(other, 101);
    EXPECT_EQ(U.OpCount(), 100);
    EXPECT_EQ(U.FirstOperationNumber(), 1);
    // The position before the drop is no longer known: treated as changed.
    EXPECT_TRUE(U.IsObjectChanged(b, start));
    EXPECT_FALSE(U.IsObjectChanged(b, afterFirst));
    // Moves alter no list of objects, so a hundred of them still leave the structure unchanged.
    EXPECT_FALSE(U.IsStructureChanged(afterFirst));

    // A limit below one is raised to one, so the history can hold at least the latest step.
    for (int v : {0, -5}) {
        U.SetMaxUndo(v);
        EXPECT_EQ(U.MaxUndo(), 1);
    }
}

// Change queries have to look through folds. The move of a and the fold that undid it cancel out,
// so a counts as unchanged although two entries concern it, while b has a plain move after them.
TEST_F(Undo3D, FoldedStepsCancelOutForChangeQueries)
{
    TTestBox *a = NewBox();
    TTestBox *b = NewBox();
    const int start = U.ActiveOperationNumber();
    Move(a, 1);
    U.Undo(1);
    Move(b, 1);   // history: move a (undone), fold of 1, move b
    EXPECT_FALSE(U.IsObjectChanged(a, start));
    EXPECT_TRUE(U.IsObjectChanged(b, start));
    // A fold reaching before the oldest kept step can neither be undone nor
    // redone: the history stays as it is.
    U.SetMaxUndo(3);
    // The fourth entry exceeds the limit of three and drops the move of a. What remains is the
    // fold at 0, whose target is gone, and the two moves of b.
    Move(b, 2);
    ASSERT_NE(dynamic_cast<TUndoOperation *>(U.GetUndoOp(0)), nullptr);
    // Asked for five steps, undo takes back the two moves, x = 2 to 1 to 0, and stops in front of
    // the fold. The index therefore rests at 1, not 0. Redo then has two steps to give back and
    // ignores the rest of its count.
    U.Undo(5);
    EXPECT_EQ(U.ActiveIndex(), 1);
    EXPECT_EQ(b->Position().x, 0);
    EXPECT_FALSE(U.GetUndoOp(1)->Made());
    U.Redo(5);
    EXPECT_EQ(b->Position().x, 2);
}

// An empty group must leave neither a step nor a notification. A filled one becomes a single step
// when the outermost EndOper closes it, however many records and inner groups it holds, and
// notifies once. Whole-model bytes are compared because the group mixes a move, a rename, an
// addition and a deletion, which have to be taken back in reverse order.
TEST_F(Undo3D, GroupsRecordInsideAndEmptyGroupIsSilent)
{
    U.OnChange = TNotifyEvent(this, &Undo3D::OnChange);
    U.BeginOper(QStringLiteral("Пусто"));
    EXPECT_TRUE(U.IsOperationInProgress());
    U.EndOper();
    EXPECT_FALSE(U.IsOperationInProgress());
    EXPECT_EQ(U.OpCount(), 0);
    EXPECT_EQ(Changes, 0);

    TTestBox *b = NewBox();
    TTestBox *gone = NewBox();
    const QByteArray before = ModelBytes();
    U.BeginOper(QStringLiteral("Правка"));
    Move(b, 7);
    U.Renaming(b);
    b->SetName(QStringLiteral("Новое"));
    // This inner group has no name and adds no step of its own to the history: the count is still
    // 0 after its EndOper, and the finished step bears the outer name.
    U.BeginOper();
    TTestBox *added = NewBox();
    added->Size.x = 5;
    // The call is given no pointer to the new box, yet redo has to bring that box back with its
    // width of 5. The width is set first so that it belongs to the addition.
    U.AddNewObjects();
    U.EndOper();
    // Delete both records and removes the object, so the pointer must not be used from here on.
    // Undo makes a new object in its place.
    U.Delete(gone);
    EXPECT_EQ(U.OpCount(), 0);
    U.EndOper();
    ASSERT_EQ(U.OpCount(), 1);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(U.GetUndoOp(0)->Name(), QStringLiteral("Правка"));
    EXPECT_TRUE(U.IsStructureChanged(0));
    const QByteArray after = ModelBytes();

    U.Undo();
    EXPECT_EQ(ModelBytes(), before);
    U.Redo();
    EXPECT_EQ(ModelBytes(), after);
    // A second undo shows that redo stored the states again. If it had used them up, the first
    // round would pass and this one would fail.
    U.Undo();
    EXPECT_EQ(ModelBytes(), before);
}

// Takes back everything recorded since BeginOper and drops the group, so no step remains to redo.
// Clear empties the finished history, but the open group is held apart from it; otherwise x would
// stay at 3 here.
TEST_F(Undo3D, EndAndUndoOperRevertsTheOpenGroup)
{
    TTestBox *b = NewBox();
    U.BeginOper();
    Move(b, 3);
    U.Changing(b);
    // Clearing the history keeps the open group's stored states.
    U.Clear();
    U.EndAndUndoOper();
    EXPECT_EQ(b->Position().x, 0);
    EXPECT_EQ(U.OpCount(), 0);
}

// The writer finds the number of a step by its exact class. TOwnMove is a TObjectTransform by
// inheritance and still is refused, because storing it under the base's number would read it back
// as something else. The error is raised rather than the step being left out, which would shift
// the indexes of the others.
TEST_F(Undo3D, AnOperationOutsideTheClassTableIsNotStored)
{
    class TOwnMove : public TObjectTransform
    {
    public:
        using TObjectTransform::TObjectTransform;
    };
    U.Add(std::make_unique<TOwnMove>(&U));
    TXBS3D doc(&DS);
    try {
        U.SaveTo(doc.NodeNew("Undo"));
        FAIL() << "saved";
    } catch (const EUndoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not find undo operation"));
    }
}

// Steps refer to objects by UID, not by address, because a restored object is a new one in memory.
// The box must therefore return with its UID, in the same group and at index 1 between its two
// neighbours. The old pointer mid is dead after Delete, so the box is looked up again.
TEST_F(Undo3D, DeleteAndRestoreKeepUIDOwnerAndIndex)
{
    TTestGroup *g = NewGroup();
    NewBox(g);
    TTestBox *mid = NewBox(g);
    NewBox(g);
    mid->Size.x = 33;
    const int uid = mid->UID();
    U.Delete(mid, QStringLiteral("Удалить"));
    EXPECT_EQ(DS.UIDGen()->GetObjectByID(uid), nullptr);
    EXPECT_EQ(g->Count(), 2);
    U.Undo();
    auto *back = dynamic_cast<TTestBox *>(DS.UIDGen()->GetObjectByID(uid));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Owner(), g);
    EXPECT_EQ(back->OwnerIndex(), 1);
    EXPECT_EQ(back->Size.x, 33);
    U.Redo();
    EXPECT_EQ(DS.UIDGen()->GetObjectByID(uid), nullptr);

    // An added object removed by undo comes back under its UID on redo.
    TTestBox *n = NewBox(g);
    // The UID is kept as a number because undoing the addition destroys the object n points to.
    const int nuid = n->UID();
    U.Added(n);
    U.Undo();
    EXPECT_EQ(DS.UIDGen()->GetObjectByID(nuid), nullptr);
    U.Redo();
    ASSERT_NE(DS.UIDGen()->GetObjectByID(nuid), nullptr);
    EXPECT_EQ(DS.UIDGen()->GetObjectByID(nuid)->Owner(), g);
}

// Five kinds of record lie on top of one another: a subtree, an object's own data, its parameters,
// its owner and a material. Each is opened before its change, and undoing has to run backwards
// through them. The width shows it: 10, then 99 under the first record, then 5 under the second,
// so undo must end at 10 and redo at 5.
TEST_F(Undo3D, StateParamOwnerAndMaterialChangesExchange)
{
    TTestGroup *g = NewGroup();
    TTestGroup *h = NewGroup();
    TTestBox *b = NewBox(g);
    TTestBox *inner = NewBox(g);
    const int innerUID = inner->UID();

    U.RecursiveChanging(g);
    b->Size.x = 99;
    // Freed directly, with no record of its own. RecursiveChanging has stored the whole content of
    // g, and that is what makes the box again under its old UID.
    inner->Free();
    U.Changing(b);
    b->Size.x = 5;
    U.ParamChanging(b);
    b->Params()->WriteInteger("P", 1);
    U.OwnerChanging(b);
    b->SetOwner(h);
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("Дуб"));
    mt->SetDiffuseColor(0x123456);
    U.MaterialChanging(mt);
    mt->SetDiffuseColor(0x654321);

    U.Undo(5);
    EXPECT_EQ(mt->DiffuseColor(), 0x123456u);
    // The box is fetched anew from the group instead of through the old pointer, since undoing the
    // record of the whole subtree may rebuild what the group holds.
    b = dynamic_cast<TTestBox *>(g->GetObjectByIndex(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Size.x, 10);
    EXPECT_FALSE(b->HasParams());
    ASSERT_EQ(g->Count(), 2);
    EXPECT_EQ(g->GetObjectByIndex(1)->UID(), innerUID);
    EXPECT_EQ(h->Count(), 0);

    U.Redo(5);
    EXPECT_EQ(mt->DiffuseColor(), 0x654321u);
    ASSERT_EQ(h->Count(), 1);
    b = static_cast<TTestBox *>(h->GetObjectByIndex(0));
    EXPECT_EQ(b->Size.x, 5);
    EXPECT_EQ(b->Params()->ReadInteger("P"), 1);
    EXPECT_EQ(DS.UIDGen()->GetObjectByID(innerUID), nullptr);
}

// Between BeginDelayed and the commit, steps gather in a separate list that OpCount does not show.
// The three rounds cover the ways out: UndoDelayed reverts the changes and empties the list,
// EndDelayed leaves the steps waiting until the next undo commits them, and CancelDelayed discards
// the records but leaves the model as changed, with x at 4.
TEST_F(Undo3D, DelayedOperationsWaitForCommit)
{
    TTestBox *b = NewBox();
    U.BeginDelayed();
    Move(b, 1);
    Move(b, 2);
    EXPECT_EQ(U.OpCount(), 0);
    EXPECT_EQ(U.DelayedCount(), 2);
    U.UndoDelayed();
    EXPECT_EQ(b->Position().x, 0);
    EXPECT_EQ(U.DelayedCount(), 0);

    U.BeginDelayed();
    Move(b, 3);
    U.EndDelayed();
    EXPECT_EQ(U.OpCount(), 0);
    U.Undo();   // commits first, then undoes the committed step
    EXPECT_EQ(U.OpCount(), 1);
    EXPECT_EQ(b->Position().x, 0);

    U.BeginDelayed();
    Move(b, 4);
    U.CancelDelayed();
    EXPECT_EQ(b->Position().x, 4);
    EXPECT_EQ(U.DelayedCount(), 0);
}

// ChangeProperty compares first and records nothing if the value is already there: a new box is 10
// wide, so writing 10.0 returns false. With 25.0 it records, writes and returns true.
TEST_F(Undo3D, PropertyChangesAreRecordedOnlyWhenTheValueChanges)
{
    TTestBox *b = NewBox();
    EXPECT_FALSE(U.ChangeProperty(&WidthProp, b, QString(), 10.0));
    EXPECT_EQ(U.OpCount(), 0);
    EXPECT_TRUE(U.ChangeProperty(&WidthProp, b, QString(), 25.0));
    EXPECT_EQ(b->Size.x, 25);
    // An empty name makes the step build a default text. TWidthProperty overrides no GetName, so
    // the text ends right after the space.
    EXPECT_EQ(U.Last()->Name(), QStringLiteral("Редактирование свойства "));
    U.Undo();
    EXPECT_EQ(b->Size.x, 10);

    TObjectProperty p(&NameProp);
    p.Add(b);
    p.Add(NewBox());
    // Records the names of both objects in one step. It has to come before SetValue, as it stores
    // the values found at that moment.
    U.PropertyChanging(&p, QStringLiteral("Имена"));
    p.SetValue(QStringLiteral("Полка"));
    U.Undo();
    EXPECT_EQ(b->Name(), QString());
    p.SetUndoMode(pumNone);
    U.PropertyChanging(&p);
    // One step was undone just before. Had the call recorded anything in mode pumNone, that step
    // would have been folded and the count of steps to redo would be 0.
    EXPECT_EQ(U.RCount(), 1);
}

// The layout of the section written key by key, for all twelve classes.
TEST_F(Undo3D, SectionLayoutIsByteExactAndReadsBack)
{
    // The steps below are made in an order that yields each stored number, given in the comments
    // beside them, and the expected section is then built by hand in the same order. The bytes are
    // compared, so the order of keys counts as much as their values: T, Made and Name come first,
    // then what belongs to the class.
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("M"));

    U.SetStartName(QStringLiteral("S"));
    U.Transforming(b, QStringLiteral("T"));   // 1, zero rotation
    U.Renaming(b, QStringLiteral("R"));       // 2
    U.BuildObject(b, obmAlways);              // 7
    U.BeginOper(QStringLiteral("G"));         // 8
    U.ParamChanging(b);                       // 12 (no params: empty data)
    U.EndOper();
    U.ChangeProperty(&WidthProp, b, QStringLiteral("W"), 12.0);   // 9
    U.MaterialChanging(mt);                   // 11
    // Leaves the material step undone, so that the next record has to insert a fold before itself.
    // That is why OwnerChanging accounts for two entries.
    U.Undo(1);
    U.OwnerChanging(b);                       // 10 then 4
    U.Changing(g);                            // 3
    TTestBox *n = NewBox(g);
    U.Added(n);                               // 5
    // Deleting only records; the object is still alive, and the expected section below reads its
    // UID and data.
    U.Deleting(n);                            // 6

    // Expected bytes, written from the layout.
    TXBS3D doc(&DS);
    TXBSNode *s = doc.NodeNew("Undo");
    // Six steps, one of them undone, then the fold and four more: 6 + 1 + 4 = 11 entries. The
    // undone one lies beneath the fold, so the index stands at the end.
    s->WriteInteger("ActiveIndex", 11);
    s->WriteString("StartName", QStringLiteral("S"));
    TXBSNode *ops = s->NodeNew("Operations");
    // Made and Name are left out when false or empty, and an absent key reads back as that
    // default. The entries of the list themselves have no name.
    auto op = [&](int T, bool Made, const QString &Name) {
        TXBSNode *o = ops->NodeNew(QByteArrayView());
        o->WriteInteger("T", T);
        if (Made)
            o->WriteBool("Made", true);
        if (!Name.isEmpty())
            o->WriteString("Name", Name);
        return o;
    };
    auto data = [&](TXBSNode *o, const std::function<void(TXBSNode *)> &Fill) { Fill(o->NodeNew("Data")); };
    const int uid = b->UID();
    TXBSNode *o = op(1, true, QStringLiteral("T"));
    o->WriteInteger("Obj", uid);
    for (const char *k : {"X", "Y", "Z"})
        o->WriteFloat(k, 0);
    o = op(2, true, QStringLiteral("R"));
    o->WriteInteger("Obj", uid);
    o = op(7, true, QString());
    o->WriteInteger("Obj", uid);
    o->WriteInteger("Time", 2);
    o = op(8, true, QStringLiteral("G"));
    // The steps of a group have the same form as those of the list but hang under its "Opers"
    // node, so the helper op, which adds to the outer list, cannot be used.
    TXBSNode *inner = o->NodeNew("Opers")->NodeNew(QByteArrayView());
    inner->WriteInteger("T", 12);
    inner->WriteBool("Made", true);
    // Here Data precedes Obj. The node is written even though the box has no parameters, and stays
    // empty.
    inner->NodeNew("Data");
    inner->WriteInteger("Obj", uid);
    o = op(9, true, QStringLiteral("W"));
    o->WriteString("Prop", QStringLiteral("TWidthProperty"));
    TXBSNode *po = o->NodeNew("Props")->NodeNew("Obj");
    po->WriteInteger("ID", uid);
    // The step holds the value for the opposite direction: the box is 12 wide by now, and undo
    // needs the 10 from before.
    po->NodeNew("Val")->SetValue(10.0);
    // The one entry without Made, since it was undone.
    o = op(11, false, QString());
    TXBSNode *m = o->NodeNew("Mt");
    m->WriteString("Name", QStringLiteral("M"));
    mt->SaveToXBS(m);
    o = op(10, true, QStringLiteral("Отмена 1 действий"));
    o->WriteInteger("Depth", 1);
    o = op(4, true, QString());
    o->WriteInteger("Obj", uid);
    o->WriteInteger("Owner", g->UID());
    o = op(3, true, QString());
    // The group has gained n since its record was taken. The bytes can agree only because this
    // record covers the group's own data and not its children, unlike RecursiveChanging.
    data(o, [&](TXBSNode *d) { g->SaveToXBS(d); });
    o->WriteInteger("Obj", g->UID());
    // An addition that is done stores no object data, as the object is in the model. Index 1 is
    // its place after b. The deletion below needs the data, for its undo has to make the object.
    o = op(5, true, QString());
    o->WriteInteger("Obj", n->UID());
    o->WriteInteger("Owner", g->UID());
    o->WriteInteger("Index", 1);
    o = op(6, true, QString());
    data(o, [&](TXBSNode *d) { doc.SaveObj(n, d); });
    o->WriteInteger("Obj", n->UID());
    o->WriteInteger("Owner", g->UID());
    o->WriteInteger("Index", 1);
    // The document that holds the saved history ends up with this node as well, so the expected
    // one must have it before the bytes are compared.
    doc.FurnNode();
    const QByteArray expected = DocBytes(doc);

    const QByteArray saved = UndoBytes(U);
    EXPECT_EQ(saved.toHex(), expected.toHex());

    // Read back into a second history and written again: the same bytes.
    TUndo3D again(&DS);
    TXBS3D in(&DS);
    TMemoryStream ms;
    ms.WriteBuffer(saved.constData(), saved.size());
    // Writing leaves the position at the end of the stream; without going back to 0 the reader
    // would find nothing.
    ms.SetPosition(0);
    in.LoadFromStream(ms);
    again.LoadFrom(in.FindNode("Undo"));
    EXPECT_EQ(again.OpCount(), 11);
    EXPECT_EQ(again.StartName(), QStringLiteral("S"));
    EXPECT_EQ(UndoBytes(again).toHex(), saved.toHex());
}

// An index of 0 and an empty start name are left out as defaults. The list node is written even
// when it has no entries.
TEST_F(Undo3D, EmptyHistoryWritesOnlyOperations)
{
    TXBS3D doc(&DS);
    TXBSNode *s = doc.NodeNew("Undo");
    U.SaveTo(s);
    ASSERT_EQ(s->Count(), 1);
    EXPECT_EQ(s->GetNode(0)->Name(), "Operations");
}

// A rotation is stored as an axis and an angle in degrees: a quarter turn about z gives Ang = 90
// and Rz = 1. Reading has to turn that back into a quaternion, whose real part is the cosine of
// half the angle, cos(45°), about 0.7071. The box is first reset to identity, so the value can
// come only from the stored step.
TEST_F(Undo3D, TurnedObjectStoresAxisAndAngle)
{
    TTestBox *b = NewBox();
    b->SetRotation(QuaternionFromAxisAngle({0, 0, 1}, M_PI / 2));
    U.Transforming(b);
    TXBS3D doc(&DS);
    TXBSNode *s = doc.NodeNew("Undo");
    U.SaveTo(s);
    const TXBSNode *o = s->FindNode("Operations")->GetNode(0);
    EXPECT_NEAR(o->ReadFloat("Ang"), 90, 1e-9);
    EXPECT_NEAR(o->ReadFloat("Rz"), 1, 1e-12);
    TUndo3D again(&DS);
    again.LoadFrom(s);
    b->SetRotation(IdentityQuaternion);
    again.Undo();
    EXPECT_NEAR(b->Rotation().RealPart, std::cos(M_PI / 4), 1e-12);
}

// A rename stores two texts under "Name"; the one after "Obj" is the
// object's other name, without "Obj" the second one.
TEST_F(Undo3D, StoredRenameKeepsItsTwoNamesApart)
{
    // In the second case there is one "Name" and it follows "Obj", so it must be the other name;
    // in the third it precedes "Obj" and is the display name. Reading the first "Name" found would
    // confuse the two. In the last case "Obj" is 0 and the order of the two texts decides.
    struct Case
    {
        int Obj;
        QString Display, Other;
    };
    const Case cases[] = {
        {5, QStringLiteral("Переименовать"), QStringLiteral("Старое")},
        {5, QString(), QStringLiteral("Старое")},
        {5, QStringLiteral("Переименовать"), QString()},
        {0, QStringLiteral("Переименовать"), QStringLiteral("Старое")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Display.toStdString() + "/" + c.Other.toStdString());
        // Written as the writer does.
        TXBS3D doc(&DS);
        TXBSNode *s = doc.NodeNew("Undo");
        TXBSNode *o = s->NodeNew("Operations")->NodeNew(QByteArrayView());
        o->WriteInteger("T", 2);
        o->WriteBool("Made", true);
        // With a default as third argument, a value equal to it is not written, so an empty text
        // or a zero Obj leaves no key at all.
        o->WriteString("Name", c.Display, QString());
        o->WriteInteger("Obj", c.Obj, 0);
        o->WriteString("Name", c.Other, QString());
        TUndo3D h(&DS);
        h.LoadFrom(s);
        auto *back = dynamic_cast<TObjectRename *>(h.GetUndoOp(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Name(), c.Display);
        EXPECT_EQ(back->OtherName(), c.Other);
        TXBS3D again(&DS);
        h.SaveTo(again.NodeNew("Undo"));
        EXPECT_EQ(TXBSNode::Compare(again.FindNode("Undo"), s), 0);
    }
}

// A damaged section leaves the history empty; the caller keeps the model.
TEST_F(Undo3D, DamagedSectionLeavesHistoryEmpty)
{
    TTestBox *b = NewBox();
    // Builds a valid section of two entries, a move at 0 and a group holding a rename at 1, and
    // lets the caller damage it. The nodes belong to the document, which is returned and outlives
    // the history that wrote them.
    const auto build = [&](const std::function<void(TXBSNode *, TXBSNode *)> &Spoil) {
        TUndo3D h(&DS);
        h.Transforming(b);
        h.BeginOper();
        h.Renaming(b);
        h.EndOper();
        auto doc = std::make_unique<TXBS3D>(&DS);
        TXBSNode *s = doc->NodeNew("Undo");
        h.SaveTo(s);
        Spoil(s, s->FindNode("Operations"));
        return doc;
    };
    // In turn: an index beyond the two entries, a negative index, step numbers outside 1 to 12, a
    // fold of negative depth, a fold inside a group, and groups nested 80 deep. The nesting has to
    // be refused by a limit, since reading calls itself for each level.
    const std::function<void(TXBSNode *, TXBSNode *)> spoils[] = {
        [](TXBSNode *s, TXBSNode *) { s->OverwriteInteger("ActiveIndex", 3); },
        [](TXBSNode *s, TXBSNode *) { s->OverwriteInteger("ActiveIndex", -1); },
        [](TXBSNode *, TXBSNode *o) { o->GetNode(0)->OverwriteInteger("T", 13); },
        [](TXBSNode *, TXBSNode *o) { o->GetNode(0)->OverwriteInteger("T", 0); },
        [](TXBSNode *, TXBSNode *o) {
            TXBSNode *f = o->NodeNew(QByteArrayView());
            f->WriteInteger("T", 10);
            f->WriteInteger("Depth", -2);
        },
        [](TXBSNode *, TXBSNode *o) {
            TXBSNode *f = o->GetNode(1)->FindNode("Opers")->NodeNew(QByteArrayView());
            f->WriteInteger("T", 10);
        },
        [](TXBSNode *, TXBSNode *o) {
            TXBSNode *g = o->GetNode(1);
            for (int i = 0; i < 80; ++i) {
                g = g->FindNode("Opers")->NodeNew(QByteArrayView());
                g->WriteInteger("T", 8);
                g->NodeNew("Opers");
            }
        },
    };
    for (size_t i = 0; i < std::size(spoils); ++i) {
        SCOPED_TRACE(i);
        auto doc = build(spoils[i]);
        TUndo3D h(&DS);
        // The error may strike after some entries were read, as with the damage at the end of the
        // list. Those must not remain, because a partial history would undo steps against a model
        // that does not fit them.
        EXPECT_ANY_THROW(h.LoadFrom(doc->FindNode("Undo")));
        EXPECT_EQ(h.OpCount(), 0);
        EXPECT_EQ(h.ActiveIndex(), 0);
        EXPECT_EQ(h.OperationNode()->Count(), 0);
    }
}

// --- object properties ---------------------------------------------------------

TEST_F(Undo3D, CombinedValueOfSeveralObjects)
{
    struct Case
    {
        std::vector<Variant> Values;
        Variant Expected;
    };
    // The first usable value is the reference and is returned as it is: 10.0 and 10.0005 give
    // 10.0, while a difference of 0.001 already counts as different. Null and unset values are
    // skipped. No objects give Null, but objects without a usable value, or with differing ones,
    // give an unset Variant.
    const Case cases[] = {
        {{}, Variant::Null()},
        {{10.0, 10.0005}, 10.0},
        {{10.0, 10.001}, Variant()},
        {{Variant::Null(), Variant::Null()}, Variant()},
        {{Variant(), 4.0, Variant::Null(), 4.0}, 4.0},
        {{QStringLiteral("a"), QStringLiteral("a")}, QStringLiteral("a")},
        {{QStringLiteral("a"), QStringLiteral("b")}, Variant()},
        {{int32_t(1), 1.0}, Variant()},    // an integer reference against a float
        {{1.0, QStringLiteral("1")}, Variant()},
    };
    // The values are served by a class that reads them from a table.
    struct TTableProperty : TObjectPropertyClassT<TTableProperty>
    {
        TTableProperty() : TObjectPropertyClassT("TTableProperty") {}
        const std::vector<Variant> *Values = nullptr;
        std::vector<TObject *> Objs;
        Variant GetValue(TObject *Obj) const override
        {
            for (size_t i = 0; i < Objs.size(); ++i)
                if (Objs[i] == Obj)
                    return (*Values)[i];
            return Variant();
        }
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case &c = cases[k];
        TTableProperty cls;
        cls.Values = &c.Values;
        std::vector<std::unique_ptr<TObject>> holders;
        TObjectProperty p(&cls);
        // The property and the table keep plain pointers, while holders owns the objects. Each is
        // allocated by itself, so its address stays valid when the vector grows.
        for (size_t i = 0; i < c.Values.size(); ++i) {
            holders.push_back(std::make_unique<TObject>());
            cls.Objs.push_back(holders.back().get());
            p.Add(holders.back().get());
        }
        const Variant v = p.Value();
        // The kind is compared besides the value, so that Null and unset, which mean different
        // things here, cannot pass for one another.
        EXPECT_EQ(v.VarType(), c.Expected.VarType());
        EXPECT_TRUE(v == c.Expected);
        EXPECT_TRUE(p.ReadOnly());
    }
}

TEST_F(Undo3D, SettingAPropertyFiresEventsOnlyOnChange)
{
    struct Listener
    {
        int Changing = 0, Changed = 0;
        void OnChanging(TObjectProperty *) { ++Changing; }
        void OnChanged(TObjectProperty *) { ++Changed; }
    } l;
    TTestBox *a = NewBox();
    TTestBox *b = NewBox();
    TObjectProperty p(&WidthProp);
    p.AddList({a, b});
    p.SetOnChanging(TObjectPropertyNotify(&l, &Listener::OnChanging));
    p.SetOnChanged(TObjectPropertyNotify(&l, &Listener::OnChanged));
    // Both boxes are already 10 wide, so neither event fires.
    p.SetValue(10.0);
    EXPECT_EQ(l.Changing + l.Changed, 0);
    p.SetPropData(int32_t(1));
    // PropData 1 switches the same property to the y axis, where both boxes measure 20.
    EXPECT_EQ(p.Value().AsDouble(), 20);
    p.SetValue(7.0);
    // The events count calls, not objects: two boxes changed, one pair of events.
    EXPECT_EQ(l.Changing, 1);
    EXPECT_EQ(l.Changed, 1);
    EXPECT_EQ(a->Size.y, 7);
    EXPECT_EQ(b->Size.y, 7);
    EXPECT_FALSE(p.ReadOnly());
    EXPECT_FALSE(TObjectProperty(&NameProp).ReadOnly());
    EXPECT_TRUE(TObjectProperty(&UIDProp).ReadOnly());
    EXPECT_EQ(TObjectProperty(&UIDProp).ValueType(), varEmpty);

    // A nested property takes its owner's objects and events.
    auto *nested = new TObjectProperty(&NameProp, &p);
    // Created with p as owner, the nested property has no objects or handlers set on it. It
    // reports the two boxes of p, and its change is counted by the handler of p.
    EXPECT_EQ(nested->Count(), 2);
    EXPECT_EQ(p.PropCount(), 1);
    nested->SetValue(QStringLiteral("Фасад"));
    EXPECT_EQ(l.Changed, 2);
    TObjectProperty q(&WidthProp), r(&WidthProp);
    q.SetPropData(int32_t(1));
    r.SetPropData(int32_t(1));
    new TObjectProperty(&NameProp, &q);
    // Here q has no objects and no handlers, unlike p, and still is equal: what counts is the
    // property class, PropData and the nested properties. Changing PropData alone ends the
    // equality below.
    EXPECT_TRUE(TObjectProperty::EqualProp(&p, &q));
    EXPECT_FALSE(TObjectProperty::EqualProp(&p, &r));   // r has no nested property
    q.SetPropData(int32_t(0));
    EXPECT_FALSE(TObjectProperty::EqualProp(&p, &q));
}

TEST_F(Undo3D, AValueOfAnotherKindIsAChange)
{
    // Objects that hold whatever Variant was written to them.
    struct THeld : TObject
    {
        Variant V;
    };
    struct THeldProperty : TObjectPropertyClassT<THeldProperty>
    {
        THeldProperty() : TObjectPropertyClassT("THeldProperty") {}
        Variant GetValue(TObject *Obj) const override { return static_cast<THeld *>(Obj)->V; }
        // Stores the Variant untouched, so the kind that reached the object can be checked
        // afterwards.
        void SetValue(TObject *Obj, const Variant &V) const override { static_cast<THeld *>(Obj)->V = V; }
    } cls;
    struct Listener
    {
        int Changing = 0, Changed = 0;
        void OnChanging(TObjectProperty *) { ++Changing; }
        void OnChanged(TObjectProperty *) { ++Changed; }
    } l;
    THeld a, b;
    a.V = b.V = Variant(int32_t(3));
    TObjectProperty p(&cls);
    p.AddList({&a, &b});
    p.SetOnChanging(TObjectPropertyNotify(&l, &Listener::OnChanging));
    p.SetOnChanged(TObjectPropertyNotify(&l, &Listener::OnChanged));
    p.SetValue(Variant(uint8_t(3)));   // ordinals alike: the same value
    EXPECT_EQ(l.Changing + l.Changed, 0);
    // Numerically the same 3, but a float in place of an integer, so it is written and reported.
    // The byte above counted as equal because ordinals of different width are compared by value.
    p.SetValue(Variant(3.0));
    EXPECT_EQ(l.Changing, 1);
    EXPECT_EQ(l.Changed, 1);
    for (const THeld *o : {&a, &b}) {
        EXPECT_EQ(o->V.VarType(), varDouble);
        EXPECT_EQ(o->V.AsDouble(), 3.0);
    }
    p.SetValue(Variant(QStringLiteral("3")));
    EXPECT_EQ(l.Changed, 2);
    EXPECT_EQ(a.V.VarType(), Variant(QStringLiteral("3")).VarType());
}

// Two orders are at work. Lookup goes through a list sorted by name, so the property registered
// second stands in front, while visibility is indexed and stored in order of registration, where
// index 0 is TWidthProperty. A lookup needs the full name; the beginning "TName" finds nothing.
TEST(ObjectProperties, RegistryFindsByNameAndKeepsVisibility)
{
    TRegisteredPropertiesList reg;
    EXPECT_EQ(reg.Find("TNameProperty"), nullptr);
    TNameProperty a;
    TWidthProperty b;
    reg.RegisterProperty(&b);
    reg.RegisterProperty(&a);
    EXPECT_EQ(reg.Find("TNameProperty"), &a);
    EXPECT_EQ(reg.Find("TWidthProperty"), &b);
    EXPECT_EQ(reg.Find("TName"), nullptr);
    EXPECT_EQ(reg.GetSearchList().front().second, &a);

    TXBSDoc doc;
    reg.SetVisibleProperties(0, false);
    reg.SaveToXBSState(&doc);
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.GetNode(0)->Name(), "TWidthProperty");
    reg.SetVisibleProperties(0, true);
    reg.LoadFromXBSState(&doc);
    EXPECT_FALSE(reg.GetVisibleProperties(0));
    // One entry more or less: ignored entirely.
    for (int extra : {1, -1}) {
        // Two properties are registered, and these states have three entries or one. The first
        // entry says visible, so if any of it were applied, index 0 would turn from false to true.
        TXBSDoc d;
        d.WriteBool("X", true);
        if (extra > 0) {
            d.WriteBool("Y", true);
            d.WriteBool("Z", true);
        }
        reg.LoadFromXBSState(&d);
        EXPECT_FALSE(reg.GetVisibleProperties(0));
    }
}

// The history stored with its model acts on the model read back elsewhere.
TEST_F(Undo3D, HistoryStoredWithTheModelUndoesTheReadModel)
{
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    U.BeginOper(QStringLiteral("Правка"));
    Move(b, 4);
    U.Renaming(b);
    b->SetName(QStringLiteral("Дверь"));
    U.Delete(NewBox(g));
    U.EndOper();
    const QByteArray edited = ModelBytes();
    // The original is taken after an undo and not before the group, because the two differ: the
    // box made for the deletion was not recorded as added, so undo brings it back and leaves it in
    // the model. The redo then returns to the edited state that is stored.
    U.Undo();
    const QByteArray original = ModelBytes();
    U.Redo();

    TXBS3D doc(&DS);
    doc.SaveList(M, doc.ModelNode());
    U.SaveTo(doc.NodeNew("Undo"));
    const QByteArray bytes = doc.RawByteStr();

    TDesigner3D other;
    TXBS3D in(&other);
    // The steps name their objects by UID. The model read into the other designer has to keep the
    // stored ones, or the history would find no objects to act on.
    in.RestoreID = true;
    in.SetRawByteStr(bytes);
    in.LoadList(in.ModelNode(), other.Model());
    TUndo3D h(&other);
    h.LoadFrom(in.FindNode("Undo"));
    const auto otherBytes = [&] {
        TXBS3D out(&other);
        out.SaveList(other.Model(), out.ModelNode());
        return DocBytes(out);
    };
    EXPECT_EQ(otherBytes(), edited);
    h.Undo();
    EXPECT_EQ(otherBytes(), original);
    h.Redo();
    EXPECT_EQ(otherBytes(), edited);
}

// A stored step may name as owner any list the designer knows, also one
// outside the model: the scratch area a model holds beside its children, even
// that of the model the step itself makes again. Such an owner is never
// taken: the object would be held by nothing that is freed (or by itself).
TEST_F(Undo3D, StepsNeverPutAnObjectOutsideTheModel)
{
    TTestGroup *g = NewGroup();
    // A list read from a file is made as a model of its own.
    auto *inner = TObject3D::CreateOwned<TModel3D>(g);
    // The UID a model made again gets, and so that of its scratch area.
    const int made = DS.UIDGen()->CurrentValue() + 10;
    // Loads a history of a single step. Active 0 makes it an undone step, ready for Redo; Active 1
    // makes it a done one, ready for Undo.
    const auto load = [&](TUndo3D &H, int Active, const std::function<void(TXBSNode *)> &Step) {
        TXBS3D doc(&DS);
        TXBSNode *s = doc.NodeNew("Undo");
        s->WriteInteger("ActiveIndex", Active);
        Step(s->NodeNew("Operations")->NodeNew(QByteArrayView()));
        H.LoadFrom(s);
    };
    // The inner function is returned and runs later, so it holds both numbers by value; a
    // reference to the parameter Owner would no longer be valid by then.
    const auto addOf = [&](int Owner) {
        return [made, Owner](TXBSNode *Op) {
            Op->WriteInteger("T", 5);   // an added object, undone
            TXBSNode *data = Op->NodeNew("Data");
            data->WriteInteger("Type", 1000);
            data->WriteInteger("ID", made);
            Op->WriteInteger("Obj", made);
            Op->WriteInteger("Owner", Owner);
        };
    };
    const struct
    {
        const char *What;
        int Owner;
    } restores[] = {
        {"its own scratch area", made + 1},
        {"the model's scratch area", M->Temp()->UID()},
    };
    for (const auto &r : restores) {
        SCOPED_TRACE(r.What);
        TUndo3D h(&DS);
        load(h, 0, addOf(r.Owner));
        h.Redo();
        TObject3D *obj = DS.UIDGen()->GetObjectByID(made);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Owner(), M);   // the active root instead
        EXPECT_EQ(M->Temp()->Count(), 0);
        // Removes the object again, which also frees its UID for the next case.
        h.Undo();
        EXPECT_EQ(DS.UIDGen()->GetObjectByID(made), nullptr);
    }

    // The group moved into the scratch area of the model inside it.
    TUndo3D h(&DS);
    load(h, 1, [&](TXBSNode *Op) {
        Op->WriteInteger("T", 4);   // an owner change, done
        Op->WriteBool("Made", true);
        Op->WriteInteger("Obj", g->UID());
        Op->WriteInteger("Owner", inner->Temp()->UID());
    });
    // The stored owner lies inside g itself, so following it would detach g from the model and
    // close a ring of owners. The step must leave g where it is.
    h.Undo();
    EXPECT_EQ(g->Owner(), M);
    EXPECT_EQ(inner->Temp()->Count(), 0);
}
