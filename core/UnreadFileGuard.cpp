#include "core/UnreadFileGuard.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QStringList>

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

// The path of child indexes, under Member, of the deepest node whose removal
// alone lets Read take the member; empty when none.
std::vector<int> UnreadFieldPath(const TXBSNode *Member, const std::function<void(TXBSNode *)> &Read)
{
    std::vector<int> path;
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
