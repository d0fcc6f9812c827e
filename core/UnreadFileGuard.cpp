#include "core/UnreadFileGuard.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>
#include <vector>

void TUnreadFileGuard::Loaded(const QString &FileName, bool Failed)
{
    if (Failed && QFileInfo::exists(FileName))
        FFileName = FileName;
    else
        FFileName.clear();
}

void TUnreadFileGuard::Saved(const QString &FileName)
{
    if (FileName == FFileName)
        FFileName.clear();
}

void TUnreadFileGuard::CheckOverwrite(const QString &FileName, const char *MessageFormat) const
{
    if (Failed() && FileName == FFileName && QFileInfo::exists(FileName))
        throw EWriteError(TranslateFormat(MessageFormat, FileName));
}

namespace {

// Deeper than any member a program writes.
constexpr int MaxNotedMemberDepth = 64;

// Whether Node has descendants more than MaxDepth levels below it, found
// without recursion (the file decides the depth).
bool MemberDeeperThan(const TXBSNode *Node, int MaxDepth)
{
    std::vector<std::pair<const TXBSNode *, int>> pending{{Node, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        if (depth > MaxDepth)
            return true;
        for (int i = 0; i < n->Count(); ++i)
            pending.emplace_back(n->GetNode(i), depth + 1);
    }
    return false;
}

// The path of child indexes, under Member, of the deepest node whose removal
// alone lets Read take the member; empty when none. Each level down copies
// and reads the whole member again: for a member nested beyond any written
// one (a damaged file's) no path is looked for, which would take the square
// of its depth.
std::vector<int> UnreadFieldPath(const TXBSNode *Member, const std::function<void(TXBSNode *)> &Read)
{
    std::vector<int> path;
    if (MemberDeeperThan(Member, MaxNotedMemberDepth))
        return path;
    const TXBSNode *at = Member;
    for (bool found = true; found && at->Count() > 0;) {
        found = false;
        for (int i = 0; i < at->Count(); ++i) {
            TXBSDoc copy;
            TXBSNode *member = copy.NodeNew(QByteArrayView());
            member->Assign(Member);
            TXBSNode *n = member;
            for (const int k : path)
                n = n->GetNode(k);
            n->GetNode(i)->Delete();
            try {
                Read(member);
            } catch (...) {
                continue;
            }
            path.push_back(i);
            at = at->GetNode(i);
            found = true;
            break;
        }
    }
    return path;
}

} // namespace

QString StoredMemberNote(const TXBSNode *Member, const char *NameKey, const QString &Reason,
                         const std::function<void(TXBSNode *)> &Read)
{
    QString name;
    if (const TXBSNode *n = Member ? Member->FindNode(NameKey) : nullptr) {
        try {
            name = n->AsString();
        } catch (...) {
            // A name that is no text names nothing.
        }
    }
    if (name.isEmpty())
        name = TranslateText("без имени");
    QString why = Reason;
    if (Member && Read) {
        const std::vector<int> path = UnreadFieldPath(Member, Read);
        const TXBSNode *field = Member;
        QStringList names;
        for (const int k : path) {
            field = field->GetNode(k);
            names << QString::fromLatin1(field->Name());
        }
        if (!path.empty()) {
            QString stored;
            try {
                stored = field->AsString();
            } catch (...) {
                // A value with no text form: the field's name is all there is.
            }
            why = names.join(QLatin1Char('/')) + QStringLiteral(" = ") + stored;
        }
    }
    return TranslateFormat("«%s»: %s", name, why);
}
