// Exports of a material price base (dBase item and price tables, the
// warehouse import stream) and the drawing of a base into a tree view.
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaTree.h"

#include "draft2d/model/gprdat.h"

#include "core/DBFDat.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VtReaderWriter.h"

#include <algorithm>

namespace {

// Pads with zeros on the left to eight characters, so "123" becomes "00000123" and an empty code
// "00000000". rightJustified does not cut longer text, so a caller that needs exactly eight must
// cut first.
QString PadLeft0(const QString &S)
{
    return S.rightJustified(8, QLatin1Char('0'));
}

// Images of the tree's nodes.
enum : int { imgNone = -1, imgGruppa = 0, imgZapis = 2, imgSoputM = 3, imgSoputO = 5, imgLoop = 9 };

// The item records of a group's subtree, depth-first in child order.
template <class F>
void ForEachItem(const TGruppa &G, F Visit)
{
    for (const auto &c : G.Structur) {
        // The visitor receives the item together with the group that directly holds it, not the
        // group the walk began with. Groups themselves are not visited, so an empty group leaves
        // no trace in the exports.
        if (c->tip == tipGruppa)
            ForEachItem(static_cast<const TGruppa &>(*c), Visit);
        else
            Visit(static_cast<TZapis &>(*c), G);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// dBase tables

void CreateDBFTable(TDbfIII &Table)
{
    // The character widths here match the cuts in TGruppa::SaveDBF (8, 80, 20), and the three
    // decimals of PRICE match its rounding. Change both places together.
    Table.AddDescriptor(QStringLiteral("ITEMCODE"), QLatin1Char('C'), 8, 0);
    Table.AddDescriptor(QStringLiteral("ITEMNAME"), QLatin1Char('C'), 80, 0);
    Table.AddDescriptor(QStringLiteral("GRP_CODE"), QLatin1Char('C'), 8, 0);
    Table.AddDescriptor(QStringLiteral("GRP_NAME"), QLatin1Char('C'), 80, 0);
    Table.AddDescriptor(QStringLiteral("UNITNAME"), QLatin1Char('C'), 20, 0);
    Table.AddDescriptor(QStringLiteral("PRICE"), QLatin1Char('N'), 15, 3);
}

void CreateDBFCenaTable(TDbfIII &Table)
{
    Table.AddDescriptor(QStringLiteral("DDDD"), QLatin1Char('D'), 8, 0);
    Table.AddDescriptor(QStringLiteral("KKKK"), QLatin1Char('C'), 40, 0);
    Table.AddDescriptor(QStringLiteral("IIII"), QLatin1Char('C'), 254, 0);
    Table.AddDescriptor(QStringLiteral("CCCC"), QLatin1Char('N'), 15, 3);
}

void TGruppa::SaveDBF(TDbfIII &Table) const
{
    ForEachItem(*this, [&](const TZapis &z, const TGruppa &holder) {
        // The code is trimmed before the cut, so blanks around it take up none of the eight
        // places: " 12 " is stored as "00000012".
        Table.WriteFieldSym(QStringLiteral("ITEMCODE"), 0, PadLeft0(z.kod.trimmed().left(8)));
        // The record number is read only after the ITEMCODE write, which passes 0 instead of a
        // number. The remaining fields go to record n, so that first write must stay ahead of this
        // line.
        const int32_t n = Table.Count();
        Table.WriteFieldSym(QStringLiteral("ITEMNAME"), n, z.imj.left(80));
        Table.WriteFieldSym(QStringLiteral("GRP_CODE"), n, PadLeft0(QString::number(holder.kodG)));
        // GroupNode assigns fullimj while a tree is drawn, so this column carries whatever path
        // the group holds at the moment of export.
        Table.WriteFieldSym(QStringLiteral("GRP_NAME"), n, holder.fullimj.left(80));
        Table.WriteFieldSym(QStringLiteral("UNITNAME"), n, z.EdIz.left(20));
        Table.WriteFieldNum(QStringLiteral("PRICE"), n, RoundToDigits(3, z.Cena));
    });
}

void TGruppa::SaveDBFCena(TDbfIII &Table, TDateTime When) const
{
    ForEachItem(*this, [&](const TZapis &z, const TGruppa &) {
        // As in SaveDBF, the first field is written with 0 and has to precede the reading of
        // Count, which numbers the record for the other three.
        Table.WriteFieldData(QStringLiteral("DDDD"), 0, When);
        const int32_t n = Table.Count();
        Table.WriteFieldSym(QStringLiteral("KKKK"), n, z.kod);
        Table.WriteFieldSym(QStringLiteral("IIII"), n, z.imj);
        // The price is multiplied by 100 before rounding, unlike PRICE in SaveDBF: 12.345 is
        // written as 1234.5.
        Table.WriteFieldNum(QStringLiteral("CCCC"), n, RoundToDigits(3, z.Cena * 100));
    });
}

void TBaza::SaveDBF(TDbfIII &Table) const
{
    // The table needs the columns of CreateDBFTable beforehand. Records follow the order of the
    // groups, each subtree completed before the next begins.
    for (const auto &g : FGroups)
        g->SaveDBF(Table);
}

void TBaza::SaveDBFCena(TDbfIII &Table, TDateTime When) const
{
    for (const auto &g : FGroups)
        g->SaveDBFCena(Table, When);
}

// ---------------------------------------------------------------------------
// The warehouse stream

void WriteSkladStr(TVtStreamWrapper &Stream, const QString &Text)
{
    // The length byte holds at most 255: the text and its filler byte.
    const QString t = Text.left(254);
    // The count includes the filler byte: "ABC" is written with 4, an empty text with 1, and a
    // text of 300 characters is cut to 254 and written with 255.
    const int n = int(t.size()) + 1;
    Stream.WriteInteger(n);
    Stream.WriteString(t, n);
}

void AskSkladKod(bool &KodAwto, bool &KodWBazu)
{
    auto ask = [](const QString &Text) {
        IDialogsUI *ui = TDialogs::UI();
        // With no dialog interface each question counts as answered No, which leaves KodAwto true
        // and KodWBazu false.
        if (!ui)
            return false;
        const TMessageBox box = MakeMessageBox(TranslateText(QStringLiteral("Вопрос")), Text, mtConfirmation,
                                               {mbYes, mbNo}, false);
        int result = 0;
        bool checked = false;
        return ui->ShowMessageBox(box, result, checked) && result == mrYes;
    };
    // Yes to manual codes settles both flags, so the second question is asked only after a No.
    if (ask(QStringLiteral("Код товара на складе вводится вручную?"))) {
        KodAwto = false;
        KodWBazu = false;
        return;
    }
    KodAwto = true;
    KodWBazu = ask(QStringLiteral("Поставить соответсвующий код автоматически и в VORTAе?"));
}

void TGruppa::SaveFileSklad(TVtStreamWrapper &Stream, TCenaContext &Ctx)
{
    // Tag 1 opens a group and is followed by its name and the number of its direct children; tag 2
    // opens an item. Children of a nested group are counted in that group's own record, written in
    // place by the recursion.
    Stream.WriteInteger(1);
    WriteSkladStr(Stream, imj);
    Stream.WriteInteger(int32_t(Structur.size()));
    for (auto &c : Structur) {
        if (c->tip == tipGruppa) {
            static_cast<TGruppa &>(*c).SaveFileSklad(Stream, Ctx);
            continue;
        }
        auto &z = static_cast<TZapis &>(*c);
        Stream.WriteInteger(2);
        // The check stands before the increment because overflowing a signed integer is undefined.
        // INT32_MAX itself can still be given out as the last number.
        if (Ctx.SchetSklad == INT32_MAX)
            throw ERangeError(QStringLiteral("Range check error"));
        // The counter lives in the context and not in the group, so numbering runs on through
        // nested and neighbouring groups: 1, 2, 3 and so on.
        ++Ctx.SchetSklad;
        // This changes the item in the base, not just the stream, and the new code stays after the
        // export. It must happen before z.kod is written below so that stream and base agree.
        if (Ctx.SkladKodWBazu)
            z.kod = QString::number(Ctx.SchetSklad);
        Stream.WriteInteger(Ctx.SchetSklad);
        Stream.WriteInteger(0);
        WriteSkladStr(Stream, z.imj);
        WriteSkladStr(Stream, z.EdIz);
        WriteSkladStr(Stream, z.kod);
        // The stream carries no field names, so the number, order and types of these constant
        // writes are part of the item's layout.
        for (int i = 0; i < 7; ++i)
            Stream.WriteDouble(0);
        WriteSkladStr(Stream, QString());
        Stream.WriteBoolean(false);
        WriteSkladStr(Stream, QString());
        WriteSkladStr(Stream, z.EdIz);
        Stream.WriteDouble(1.0);
        WriteSkladStr(Stream, z.EdIz);
        WriteSkladStr(Stream, z.EdIz);
        Stream.WriteInteger(0);
        Stream.WriteBoolean(false);
        Stream.WriteInteger(1);
        WriteSkladStr(Stream, z.imj);
        for (int i = 0; i < 4; ++i)
            Stream.WriteInteger(0);
    }
}

void TBaza::SaveFileSklad(TVtStreamWrapper &Stream, bool KodAwto, bool KodWBazu, TDateTime Today)
{
    TCenaContext &ctx = *FCtx;
    // The reset must come before the groups are written; the first item then gets number 1 on
    // every export instead of continuing the previous run.
    ctx.SchetSklad = 0;
    ctx.SkladKodAwto = KodAwto;
    ctx.SkladKodWBazu = KodWBazu;
    Stream.WriteShortString(QStringLiteral("VORTA-СКЛАД"));
    Stream.WriteShortString(ImjSklada);
    Stream.WriteShortString(QStringLiteral("1.2"));
    Stream.WriteShortString(QString());
    for (int i = 0; i < 10; ++i)
        Stream.WriteInteger(0);
    Stream.WriteBoolean(true);
    Stream.WriteBoolean(ctx.SkladKodAwto);
    Stream.WriteBoolean(true);
    Stream.WriteDouble(Today);
    Stream.WriteDouble(Today);
    Stream.WriteInteger(1);
    WriteSkladStr(Stream, QStringLiteral("1"));
    Stream.WriteInteger(0);
    Stream.WriteInteger(0);
    // The number of top-level groups is not written. Each group starts with tag 1, and after the
    // last one comes the first of the closing zeros in that place.
    for (auto &g : FGroups)
        g->SaveFileSklad(Stream, ctx);
    for (int i = 0; i < 7; ++i)
        Stream.WriteInteger(0);
}

// ---------------------------------------------------------------------------
// Tree drawing

ICenaTreeView::~ICenaTreeView() = default;

QString TreeNodePath(const ICenaTreeView &Tree, ICenaTreeView::TNode Node)
{
    QStringList parts;
    // Climbs from the node to the root and puts each text in front, so the result reads from the
    // root down, as in "Base/Wood/Oak". A null node gives an empty string.
    for (ICenaTreeView::TNode n = Node; n; n = Tree.Parent(n))
        parts.push_front(Tree.Text(n));
    return parts.join(QLatin1Char('/'));
}

namespace {

using TNode = ICenaTreeView::TNode;

// Holds the view's updates back while a base is drawn.
class TDrawScope
{
public:
    TDrawScope(TBaza &B, ICenaTreeView &Tree) : FB(B), FTree(Tree)
    {
        // The flag is raised before the view is cleared and lowered only after EndUpdate, so code
        // run by the view during either step still finds the base marked as drawing.
        FB.EsDrawTree = true;
        FTree.BeginUpdate();
        FTree.Clear();
        Root = FTree.AddChild(nullptr, FB.ImjSklada, FB.NilGruppa.get(), imgNone);
    }
    // Being a destructor, this also runs when drawing ends early or by an exception, so
    // BeginUpdate is always matched.
    ~TDrawScope()
    {
        FTree.EndUpdate();
        FB.EsDrawTree = false;
    }
    TDrawScope(const TDrawScope &) = delete;
    TDrawScope &operator=(const TDrawScope &) = delete;

    // The usual end: collapsed, the root selected and opened one level.
    void Finish()
    {
        FB.TekGrupp = FB.NilGruppa.get();
        FTree.CollapseAll();
        FTree.Select(Root);
        FTree.Expand(Root);
    }

    // Assigned in the constructor's body and not in its initializer list: Root is declared before
    // FB and FTree, so an initializer using them would run before they are bound.
    TNode Root;

private:
    TBaza &FB;
    ICenaTreeView &FTree;
};

// A group's node, its path given to the group.
TNode GroupNode(ICenaTreeView &Tree, TNode Parent, const QString &ParentPath, TGruppa &G, QString &Path)
{
    TNode n = Tree.AddChild(Parent, G.imj, &G, imgGruppa);
    Path = ParentPath + QLatin1Char('/') + G.imj;
    // Drawing therefore also refreshes the stored path of each group reached. The path starts with
    // the base's ImjSklada, for example "Base/Wood/Oak".
    G.fullimj = Path;
    return n;
}

void DrawPlain(ICenaTreeView &Tree, TNode Parent, const QString &ParentPath, TGruppa &G, bool All)
{
    QString path;
    TNode n = GroupNode(Tree, Parent, ParentPath, G, path);
    for (auto &c : G.Structur) {
        if (c->tip == tipGruppa) {
            DrawPlain(Tree, n, path, static_cast<TGruppa &>(*c), All);
        } else if (All) {
            const auto &z = static_cast<const TZapis &>(*c);
            // A material shows its unit and an operation its price. With All false no items are
            // added, only the groups.
            const QString tail = c->tip == tipMaterial ? z.EdIz : FloatToStrTrim(z.Cena);
            Tree.AddChild(n, z.imj + QStringLiteral("   [ ") + tail + QStringLiteral(" ]"), c.get(), imgZapis);
        }
    }
}

// The drawing of accompanying trees, looked up by name (BM50) or through
// the links (BM, BM1), with the ancestors' data kept to find loops.
struct TSoputDraw
{
    TBaza &B;
    ICenaTreeView &Tree;
    bool ByLinks;
    bool StopAtLoop;
    // The data of the nodes from the root down to the current one, and
    // their nodes; by name the data compared are the base items expanded.
    std::vector<std::pair<const TElGruppa *, TNode>> Path;
    TNode LoopNode = nullptr;
    TNode LastMatch = nullptr;
    bool Loop = false;

    // The node's check: False when drawing must stop.
    bool Add(TNode Parent, const QString &Text, TElGruppa *Data, const TElGruppa *Key, int Image, TNode &Node)
    {
        // Compares Key with the nodes on the way up, nearest first. For A with B below it and A
        // again below B, the second A matches the first, whose node gets the loop image. An item
        // repeated in separate branches is no loop, since finished branches have left Path.
        for (auto it = Path.rbegin(); it != Path.rend(); ++it)
            if (it->first == Key) {
                Loop = true;
                Tree.SetImage(it->second, imgLoop);
                LastMatch = it->second;
                if (StopAtLoop) {
                    Node = Tree.AddChild(Parent, Text, Data, imgLoop);
                    LoopNode = Node;
                    return false;
                }
                Node = Tree.AddChild(Parent, Text, Data, Image);
                if (Parent)
                    Tree.SetImage(Parent, imgLoop);
                // A null Node with a True result tells the caller to go on with the next entry but
                // not to descend here. Following the repeated item would never end.
                Node = nullptr;   // not followed
                return true;
            }
        Node = Tree.AddChild(Parent, Text, Data, Image);
        return true;
    }

    // Adds the node of an entry and, unless it repeats, its accompanying tree.
    bool Entry(TNode Parent, TZapis &E, bool IsMat, int Image)
    {
        TZapis *base = nullptr;
        if (ByLinks) {
            base = IsMat ? static_cast<TZapis *>(static_cast<TZapisMaterial &>(E).InBM)
                         : static_cast<TZapis *>(static_cast<TZapisOperacij &>(E).InBO);
            // By links, an entry without a base item is not drawn at all. By name, an entry whose
            // base is not found still gets a node, but nothing below it.
            if (!base)
                return true;
        } else {
            TCenaContext &ctx = B.Ctx();
            if (IsMat)
                base = B.Find_TowarImj(E.imj);
            else if (ctx.TekBazaO)
                base = ctx.TekBazaO->Find_OperacijImj(E.imj);
        }
        TZapis &shown = ByLinks ? *base : E;
        TNode n = nullptr;
        // By name the node's data is the entry, and different entries may name the same base item.
        // The base item is therefore the key, as comparing entries would miss the loop.
        if (!Add(Parent, shown.imj, &shown, base ? base : &E, Image, n))
            return false;
        if (!n || !base)
            return true;
        // The base stays on Path exactly while its own tree is drawn. The pop below must also run
        // when SoputTree fails, so the result is kept first and returned after it.
        Path.push_back({base, n});
        const bool ok = SoputTree(n, *base);
        Path.pop_back();
        return ok;
    }

    bool Lists(TNode Parent, TKomplektMaterial &M, TKomplektOperacij &O)
    {
        for (int i = 0; i < M.Count(); ++i)
            if (!Entry(Parent, *M.Items(i), true, imgSoputM))
                return false;
        for (int i = 0; i < O.Count(); ++i)
            if (!Entry(Parent, *O.Items(i), false, imgSoputO))
                return false;
        return true;
    }

    bool SoputTree(TNode Node, TZapis &X)
    {
        if (!Lists(Node, X.SoputM, X.SoputO))
            return false;
        if (!ByLinks)
            return true;
        // The entries X inherits from its group and the groups above, each once.
        TKomplektMaterial im(false);
        TKomplektOperacij io(false);
        std::vector<const TZapis *> seenM, seenO;
        std::vector<const TGruppa *> groups;
        // Climbs from the item's group through MainG. The search in groups ends the climb if the
        // chain ever returns to a group already passed.
        for (const TGruppa *g = X.MainG; g && std::find(groups.begin(), groups.end(), g) == groups.end();
             g = g->MainG) {
            groups.push_back(g);
            for (int i = 0; i < g->SoputM.Count(); ++i) {
                TZapisMaterial *e = g->SoputM.Items(i);
                // Repeats are recognised by the linked base item, not by name, and the climb goes
                // upwards, so the entry of the nearest group wins. X's own entries are not in
                // seenM: an item listed both by X and by its group appears twice.
                if (e->InBM && std::find(seenM.begin(), seenM.end(), e->InBM) == seenM.end()) {
                    seenM.push_back(e->InBM);
                    im.AppendRef(e);
                }
            }
            for (int i = 0; i < g->SoputO.Count(); ++i) {
                TZapisOperacij *e = g->SoputO.Items(i);
                if (e->InBO && std::find(seenO.begin(), seenO.end(), e->InBO) == seenO.end()) {
                    seenO.push_back(e->InBO);
                    io.AppendRef(e);
                }
            }
        }
        return Lists(Node, im, io);
    }

    bool Group(TNode Parent, const QString &ParentPath, TGruppa &G)
    {
        QString path;
        TNode n = GroupNode(Tree, Parent, ParentPath, G, path);
        Path.push_back({&G, n});
        bool ok = Lists(n, G.SoputM, G.SoputO);
        for (size_t i = 0; ok && i < G.Structur.size(); ++i) {
            TElGruppa &c = *G.Structur[i];
            if (c.tip == tipGruppa) {
                ok = Group(n, path, static_cast<TGruppa &>(c));
                continue;
            }
            auto &z = static_cast<TZapis &>(c);
            TZapis *x = &z;
            // An item linked to another is drawn as that other item, with its name and
            // accompanying lists; without a link it stands for itself.
            if (ByLinks) {
                TZapis *l = c.tip == tipMaterial ? static_cast<TZapis *>(static_cast<TZapisMaterial &>(c).InBM)
                                                 : static_cast<TZapis *>(static_cast<TZapisOperacij &>(c).InBO);
                if (l)
                    x = l;
            }
            TNode in = nullptr;
            // Path holds only groups at this point, so the item cannot match here. Loops show up
            // further down, once the item has been pushed and its accompanying tree is walked.
            ok = Add(n, x->imj, x, x, imgZapis, in);
            if (ok && in) {
                Path.push_back({x, in});
                ok = SoputTree(in, *x);
                Path.pop_back();
            }
        }
        Path.pop_back();
        return ok;
    }

    bool Draw(TDrawScope &Scope)
    {
        Path.push_back({B.NilGruppa.get(), Scope.Root});
        // Group returns false only when a loop is met with StopAtLoop set, so the remaining groups
        // are then left undrawn. Without StopAtLoop the whole base is drawn and Loop records the
        // find.
        for (int i = 0; i < B.Count(); ++i)
            if (!Group(Scope.Root, B.ImjSklada, *B.Items(i)))
                break;
        if (!Loop) {
            Scope.Finish();
            return true;
        }
        // With a loop found, Finish is skipped: the tree stays open so the marked nodes show, and
        // TekGrupp keeps its value. Selected is the repeated node, or, when drawing went on, the
        // ancestor matched last.
        Tree.ExpandAll();
        Tree.Select(StopAtLoop ? LoopNode : LastMatch);
        return false;
    }
};

} // namespace

void TBaza::DrawTree(ICenaTreeView &Tree, bool All)
{
    TDrawScope scope(*this, Tree);
    for (auto &g : FGroups)
        DrawPlain(Tree, scope.Root, ImjSklada, *g, All);
    TekGrupp = NilGruppa.get();
    Tree.CollapseAll();
    Tree.Select(scope.Root);
    // Sorting is the step that Finish lacks, so these calls are spelled out here. The tree order
    // may then differ from the stored order of groups and items.
    Tree.SortAll();
    Tree.Expand(scope.Root);
}

bool TBaza::DrawTreeBM50(ICenaTreeView &Tree)
{
    TDrawScope scope(*this, Tree);
    // Looks items up by name and stops at the first loop. The result is true when no loop was
    // found; the scope ends the view's update after Draw returns.
    return TSoputDraw{*this, Tree, false, true, {}, nullptr, nullptr, false}.Draw(scope);
}

bool TBaza::DrawTreeBM(ICenaTreeView &Tree)
{
    TDrawScope scope(*this, Tree);
    // Follows the stored links InBM and InBO instead of names, so those must be set before the
    // call; unlinked accompanying entries are left out.
    return TSoputDraw{*this, Tree, true, true, {}, nullptr, nullptr, false}.Draw(scope);
}

bool TBaza::DrawTreeBM1(ICenaTreeView &Tree)
{
    TDrawScope scope(*this, Tree);
    // Like DrawTreeBM but goes on past loops, so one drawing marks all those met, and false is
    // returned at the end.
    return TSoputDraw{*this, Tree, true, false, {}, nullptr, nullptr, false}.Draw(scope);
}
