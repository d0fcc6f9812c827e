/*
 * Reads and writes edge bands as XML and XBS nodes, keeps them in an in-memory list, and joins and
 * splits the texts that carry a name and an article. The list holds shared pointers, so a band
 * returned by Add or by a lookup is the list's own object, and a change made to it shows in the
 * list. The name functions share one rule: the first carriage return separates the name from the
 * article.
 */
#include "core/MaterialDB.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cmath>

ICustomMaterial::~ICustomMaterial() = default;
ICustomMaterialBase::~ICustomMaterialBase() = default;

// The defaults given here have to match those LoadFromXml reads with, because a document may leave
// out a value equal to its default. The width uses -1, so a width of 0 is still written and comes
// back as 0.
void TTempButtMaterial::SaveToXml(const TXmlNode &Node) const
{
    TXmlNode n(Node);
    n.WriteString("Mat", FName);
    n.WriteFloat("Thick", FThickness, 0);
    n.WriteFloat("Width", FWidth, -1);
    n.WriteBool("IsTape", FIsTape, false);
    n.WriteString("Sign", FSign);
    n.WriteFloat("Overhung", FOverhung, 0);
    n.WriteFloat("Allowance", FAllowance, 0);
    n.WriteInteger("Clip", FClipPanel, 0);
    n.WriteBool("SingleCut", FSingleCut, false);
    n.WriteString("Edging", FEdging);
    n.WriteString("CutName", FCutName);
}

namespace {

// A stored clip mode outside the enumeration reads as none.
TButtClipMode ClipModeOf(int32_t Value)
{
    // The range is tested on the 32-bit value, before the cast: the enumeration holds one byte,
    // and 257 cast at once would become 1, a valid bcmClip.
    return Value >= bcmNone && Value <= bcmNotClip ? TButtClipMode(Value) : bcmNone;
}

} // namespace

// Each field is set, from a default where its key is absent, so a band loaded over an older one
// keeps nothing of it. An absent width gives -1, while a newly made band starts with 0.
void TTempButtMaterial::LoadFromXml(const TXmlNode &Node)
{
    FName = Node.ReadString("Mat");
    FThickness = Node.ReadFloat("Thick", 0);
    FWidth = Node.ReadFloat("Width", -1);
    FIsTape = Node.ReadBool("IsTape", false);
    FSign = Node.ReadString("Sign");
    FOverhung = Node.ReadFloat("Overhung", 0);
    FAllowance = Node.ReadFloat("Allowance", 0);
    FClipPanel = ClipModeOf(Node.ReadInteger("Clip", 0));
    FSingleCut = Node.ReadBool("SingleCut", false);
    FEdging = Node.ReadString("Edging");
    FCutName = Node.ReadString("CutName");
}

void TTempButtMaterial::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteString("Mat", FName, QString());
    Node->WriteFloat("Thick", FThickness);
    Node->WriteFloat("Width", FWidth, -1);   // left out within 1e-12 of -1
    Node->WriteBool("IsTape", FIsTape, false);
    Node->WriteString("Sign", FSign, QString());
    Node->WriteFloat("Overhung", FOverhung);
    Node->WriteFloat("Allowance", FAllowance);
    Node->WriteInteger("Clip", FClipPanel, 0);
    Node->WriteBool("SingleCut", FSingleCut, false);
    Node->WriteString("Edging", FEdging, QString());
    Node->WriteString("CutName", FCutName, QString());
}

// The defaults mirror what SaveToXBS leaves out: an absent width becomes -1, an absent flag false
// and an absent text empty. Change both together.
void TTempButtMaterial::LoadFromXBS(const TXBSNode *Node)
{
    FName = Node->ReadString("Mat", QString());
    FThickness = Node->ReadFloat("Thick", 0);
    FWidth = Node->ReadFloat("Width", -1);
    FIsTape = Node->ReadBool("IsTape", false);
    FSign = Node->ReadString("Sign", QString());
    FOverhung = Node->ReadFloat("Overhung", 0);
    FAllowance = Node->ReadFloat("Allowance", 0);
    FClipPanel = ClipModeOf(Node->ReadInteger("Clip", 0));
    FSingleCut = Node->ReadBool("SingleCut", false);
    FEdging = Node->ReadString("Edging", QString());
    FCutName = Node->ReadString("CutName", QString());
}

void TTempButtMaterial::Assign(const IButtMaterial &Src)
{
    // IButtMaterial has no setter for the name, so the field is set here and CopyButtMaterial
    // brings the rest.
    FName = Src.Name();
    CopyButtMaterial(Src, *this);
}

// ---------------------------------------------------------------------------

std::shared_ptr<IButtMaterial> TTempButtMaterials::Add(const QString &Name, double Thickness)
{
    // With a band stored at 0.4, asking for 0.40005 finds it (the difference is below 1e-4) and
    // moves its thickness to 0.40005. The change reaches every holder of that shared band.
    if (!FAllowDuplicates)
        for (const auto &m : FList)
            if (m->Name() == Name && (Thickness <= 0 || std::fabs(m->Thickness() - Thickness) < 1e-4)) {
                // No thickness given: the band keeps the one it has.
                if (Thickness > 0)
                    m->SetThickness(Thickness);
                return m;
            }
    // A known name with another thickness also gets here: one name added at 0.4 and then at 2
    // gives two entries.
    auto m = std::make_shared<TTempButtMaterial>(Name);
    m->SetThickness(Thickness);
    FList.push_back(m);
    return m;
}

std::shared_ptr<IButtMaterial> TTempButtMaterials::GetButtMaterial(int Index) const
{
    // The test has to come before the cast to size_t, which would turn -1 into a huge index.
    if (Index < 0 || Index >= int(FList.size()))
        RaiseListIndexError(Index);
    return FList[size_t(Index)];
}

std::shared_ptr<IButtMaterial> TTempButtMaterials::FindButtMaterial(const QString &Name) const
{
    // Searching from the end makes the latest entry win among equal names, while Add takes the
    // first match. Sort may change which one is last.
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if ((*it)->Name() == Name)
            return *it;
    return nullptr;
}

void TTempButtMaterials::Sort()
{
    // An empty list has to stop here: R would be -1 and the pivot index would be -1 too.
    if (FList.size() < 2)
        return;
    // The earlier quicksort, so that equal names come out in the same order.
    // Names are mostly Russian: case is ignored for every alphabet.
    const auto compare = [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive); };
    auto quickSort = [this, &compare](auto &self, int L, int R) -> void {
        int I;
        do {
            I = L;
            int J = R;
            // The pivot name is copied, since the swaps below may move the pivot's entry.
            const QString pivot = FList[size_t((L + R) >> 1)]->Name();
            do {
                while (compare(FList[size_t(I)]->Name(), pivot) < 0)
                    ++I;
                while (compare(FList[size_t(J)]->Name(), pivot) > 0)
                    --J;
                // Entries equal to the pivot stop both scans and are swapped too. Two entries with
                // the same name therefore change places: I = 0 and J = 1 are swapped, then I = 1
                // and J = 0 end the pass.
                if (I <= J) {
                    std::swap(FList[size_t(I)], FList[size_t(J)]);
                    ++I;
                    --J;
                }
            } while (I <= J);
            // Only the left part recurses; the right part is handled by the outer loop with L
            // moved up to I.
            if (L < J)
                self(self, L, J);
            L = I;
        } while (I < R);
    };
    quickSort(quickSort, 0, int(FList.size()) - 1);
}

// ---------------------------------------------------------------------------

QString JoinMaterialName(const QString &Name, const QString &Article)
{
    return Article.isEmpty() ? Name : Name + QChar(13) + Article;
}

QString ExtractMaterialName(const QString &S)
{
    const qsizetype cr = S.indexOf(QChar(13));
    return (cr < 0 ? S : S.left(cr)).trimmed();
}

QString ExtractMaterialArticle(const QString &S)
{
    const qsizetype cr = S.indexOf(QChar(13));
    // Trimming also removes a line feed that follows the carriage return.
    return cr < 0 ? QString() : S.mid(cr + 1).trimmed();
}

QString MaterialToDisplayName(const QString &S)
{
    const QString name = ExtractMaterialName(S);
    const QString article = ExtractMaterialArticle(S);
    if (article.isEmpty())
        return name;
    return Format("%s (%s %s)", name, TranslateText("Артикул"), article);
}

QString DisplayToMaterialName(const QString &S)
{
    QString pattern = QStringLiteral(" (") + TranslateText("Артикул") + QLatin1Char(' ');
    qsizetype p = S.indexOf(pattern);
    if (p < 0) {
        pattern = QStringLiteral(" (Артикул ");
        p = S.indexOf(pattern);
    }
    if (p < 0)
        return S;
    // The last character of the rest is dropped as the closing bracket. "Дуб (Артикул 123)" has
    // the pattern at 3, 10 characters long; the rest is "123)", and the result is "Дуб", CR,
    // "123".
    const QString rest = S.mid(p + pattern.size());
    return S.left(p) + QChar(13) + rest.left(rest.size() - 1);
}

// Works through the interface alone, so the two bands may be of different classes. Dest keeps its
// own name.
void CopyButtMaterial(const IButtMaterial &Src, IButtMaterial &Dest)
{
    Dest.SetThickness(Src.Thickness());
    Dest.SetWidth(Src.Width());
    Dest.SetIsTape(Src.IsTape());
    Dest.SetSign(Src.Sign());
    Dest.SetOverhung(Src.Overhung());
    Dest.SetClipPanel(Src.ClipPanel());
    Dest.SetAllowance(Src.Allowance());
    Dest.SetSingleCut(Src.SingleCut());
    Dest.SetEdging(Src.Edging());
    Dest.SetCutName(Src.CutName());
}

void InitButtSelectOptions(TButtSelectOptions &Options, bool A, bool B)
{
    Options = {A, B, true, true, true};
}
