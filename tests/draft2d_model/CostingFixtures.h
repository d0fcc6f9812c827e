// Small price bases for the costing tests, and a tree view kept in memory.
#pragma once

#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatCenaTree.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A material of the base with its accompanying entries.
inline TZapisMaterial *AddMat(TGruppa &G, const QString &Name, const QString &EdIz, double Cena,
                              const QString &Kod = QString())
{
    // The cast relies on AddNMat putting the new entry at the end of G.Structur as a
    // TZapisMaterial. The group keeps ownership, so the returned pointer is only borrowed.
    G.AddNMat(Name, EdIz, 0, Cena, 1, Kod);
    return static_cast<TZapisMaterial *>(G.Structur.back().get());
}

// Only the name and the quantity are filled in. The entry refers to its material by name, and K
// owns it; the caller gets a borrowed pointer.
inline TZapisMaterial *SoputMat(TKomplektMaterial &K, const QString &Name, double Kol)
{
    auto e = std::make_unique<TZapisMaterial>();
    e->imj = Name;
    e->Kol = Kol;
    return K.Append(std::move(e));
}

inline TZapisOperacij *SoputOp(TKomplektOperacij &K, const QString &Name, double Kol, double Cena = 0)
{
    auto e = std::make_unique<TZapisOperacij>();
    e->imj = Name;
    e->Kol = Kol;
    e->Cena = Cena;
    return K.Append(std::move(e));
}

// Two bases of one context: materials ("Плиты" with "ЛДСП" and "Кромка",
// "Фурнитура") and operations ("Работы").
//   ЛДСП 16 (м2, 100) takes 2 Кромка ПВХ per unit and the cut (measure -1);
//   Кромка ПВХ (м.п., 5) takes 1 Клей per unit;
//   the group Плиты takes the operation Упаковка for each unit;
//   the operation Распил (price 30) takes 0.5 Клей.
struct TCostingBases
{
    // Must stay declared before M and O: members are built in declaration order, and both bases
    // take the context in their initialisers. The reverse order on destruction also lets the
    // context outlive them.
    TCenaContext Ctx;
    TBaza M{1, Ctx};
    TBaza O{2, Ctx};

    TCostingBases()
    {
        // The context holds the addresses of this object's own members, so the struct has to be
        // used in place: the context of a copy would still refer to the bases of the original.
        Ctx.TekBazaM = &M;
        Ctx.TekBazaO = &O;
        M.AddNewGruppa(QStringLiteral("Плиты"));
        // Items counts groups in the order they were added, so index 0 is the group from the line
        // above.
        TGruppa &plity = *M.Items(0);
        TGruppa &ldsp = *plity.AddGruppaInGruppa(QStringLiteral("ЛДСП"));
        TGruppa &krom = *plity.AddGruppaInGruppa(QStringLiteral("Кромка"));
        // References into the first group are used again after this second one is added, so the
        // fixture depends on the base keeping existing groups at their addresses.
        M.AddNewGruppa(QStringLiteral("Фурнитура"));
        TGruppa &furn = *M.Items(1);
        TZapisMaterial *l16 = AddMat(ldsp, QStringLiteral("ЛДСП 16"), QStringLiteral("м2"), 100, QStringLiteral("L16"));
        l16->kodG = QStringLiteral("G1");
        SoputMat(l16->SoputM, QStringLiteral("Кромка ПВХ"), 2);
        // The price repeats the one set on the operation Распил in base O below, as 7 does for
        // Упаковка. Change the two places together.
        SoputOp(l16->SoputO, QStringLiteral("Распил"), 1, 30);
        TZapisMaterial *pvh = AddMat(krom, QStringLiteral("Кромка ПВХ"), QStringLiteral("м.п."), 5);
        // Клей does not exist yet at this point. That does no harm, because the link is a name and
        // not a pointer.
        SoputMat(pvh->SoputM, QStringLiteral("Клей"), 1);
        AddMat(furn, QStringLiteral("Клей"), QStringLiteral("кг"), 3);
        SoputOp(plity.SoputO, QStringLiteral("Упаковка"), 1, 7);

        O.AddNewGruppa(QStringLiteral("Работы"));
        TGruppa &raboty = *O.Items(0);
        TZapisOperacij *cut = raboty.AddNOperacij(QStringLiteral("Распил"), QStringLiteral("R1"));
        cut->Cena = 30;
        // From one unit of ЛДСП 16 the links now reach Клей by two routes: 2 × 1 through Кромка
        // ПВХ and 1 × 0.5 through Распил.
        SoputMat(cut->SoputM, QStringLiteral("Клей"), 0.5);
        TZapisOperacij *pack = raboty.AddNOperacij(QStringLiteral("Упаковка"), QStringLiteral("U1"));
        pack->Cena = 7;
    }
};

// A tree view in memory: nodes in creation order with their parent index.
class TMemTree : public ICenaTreeView
{
public:
    // A node owns its children through unique_ptr, so its address, which serves as the TNode
    // handle, stays the same when a list grows or is sorted. Data and Parent are borrowed.
    struct TMemNode
    {
        QString Text;
        TElGruppa *Data = nullptr;
        int Image = -1;
        TMemNode *Parent = nullptr;
        std::vector<std::unique_ptr<TMemNode>> Children;
        bool Expanded = false;
    };

    // A counter rather than a flag, so nested updates work; it is back at 0 when each begin has
    // had its end.
    void BeginUpdate() override { ++Locks; }
    void EndUpdate() override { --Locks; }
    // Destroys the nodes, which makes all handles given out before invalid; Selected is reset for
    // that reason.
    void Clear() override { Top.clear(); Selected = nullptr; }
    TNode AddChild(TNode Parent, const QString &Text, TElGruppa *Data, int Image) override
    {
        auto n = std::make_unique<TMemNode>();
        n->Text = Text;
        n->Data = Data;
        n->Image = Image;
        n->Parent = static_cast<TMemNode *>(Parent);
        // A null parent means a top-level node.
        auto &list = Parent ? static_cast<TMemNode *>(Parent)->Children : Top;
        list.push_back(std::move(n));
        // The address is read back from the list because n is empty after the move.
        return list.back().get();
    }
    TNode Parent(TNode Node) const override { return N(Node)->Parent; }
    QString Text(TNode Node) const override { return N(Node)->Text; }
    TElGruppa *Data(TNode Node) const override { return N(Node)->Data; }
    int Image(TNode Node) const override { return N(Node)->Image; }
    void SetImage(TNode Node, int Image) override { N(Node)->Image = Image; }
    void SortAll() override { Sort(Top); }
    void CollapseAll() override { Walk([](TMemNode &n) { n.Expanded = false; }); }
    void ExpandAll() override { Walk([](TMemNode &n) { n.Expanded = true; }); }
    void Expand(TNode Node) override { N(Node)->Expanded = true; }
    void Select(TNode Node) override { Selected = N(Node); }

    // "text(image)" of every node, depth-first, indented by level.
    QStringList Dump() const
    {
        QStringList r;
        std::function<void(const std::vector<std::unique_ptr<TMemNode>> &, int)> rec =
            [&](const std::vector<std::unique_ptr<TMemNode>> &L, int Level) {
                for (const auto &n : L) {
                    // A top node "Плиты" with image 3 gives "Плиты(3)"; its children start with
                    // two spaces, their children with four.
                    r << QString(Level * 2, QLatin1Char(' ')) + n->Text + QStringLiteral("(%1)").arg(n->Image);
                    rec(n->Children, Level + 1);
                }
            };
        rec(Top, 0);
        return r;
    }
    // Visits a node before its children. Visit must not add or remove nodes, since the loops hold
    // iterators into the lists.
    template <class F>
    void Walk(F Visit)
    {
        std::function<void(std::vector<std::unique_ptr<TMemNode>> &)> rec =
            [&](std::vector<std::unique_ptr<TMemNode>> &L) {
                for (auto &n : L) {
                    Visit(*n);
                    rec(n->Children);
                }
            };
        rec(Top);
    }

    std::vector<std::unique_ptr<TMemNode>> Top;
    TMemNode *Selected = nullptr;
    int Locks = 0;

private:
    // Unchecked: the handle must come from AddChild of this tree and still be alive, and null is
    // not allowed.
    static TMemNode *N(TNode Node) { return static_cast<TMemNode *>(Node); }
    // Orders each level by itself. Siblings with equal text keep their creation order, and texts
    // compare by character code, not by locale.
    static void Sort(std::vector<std::unique_ptr<TMemNode>> &L)
    {
        std::stable_sort(L.begin(), L.end(), [](const auto &a, const auto &b) { return a->Text < b->Text; });
        for (auto &n : L)
            Sort(n->Children);
    }
};
