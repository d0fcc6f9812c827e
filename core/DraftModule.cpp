/*
 * Picks the drafting block in force, stores colours in a stream and cleans file names. LoadFrom
 * and SaveTo must keep the same field order.
 */
#include "core/DraftModule.h"

#include "core/VtReaderWriter.h"

#include <algorithm>

namespace {

// Written once while the program starts (static initialisation of the
// drafting model), read after.
TDraftModuleState *InstalledState = nullptr;

} // namespace

TDraftModuleState &DraftModuleState()
{
    static TDraftModuleState own;
    // Chosen anew on each call, so a reference taken before an install still points to the earlier
    // block.
    return InstalledState ? *InstalledState : own;
}

void InstallDraftModuleState(TDraftModuleState *State) noexcept
{
    InstalledState = State;
}

void TPColor::LoadFrom(TVtStreamWrapper &Stream)
{
    Color = uint32_t(Stream.ReadInteger());
    PoSloy = Stream.ReadBoolean();
}

void TPColor::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(int32_t(Color));
    Stream.WriteBoolean(PoSloy);
}

QString MakeValidFileName(const QString &FileName, bool OnlyName)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    qsizetype from = 0;
    // With no separator both searches give -1, so cleaning starts at 0; "C:\a:b" starts at 3 and
    // gives "C:\a_b".
    if (OnlyName)
        from = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString result = FileName;
    for (qsizetype i = from; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.unicode() < 32 || forbidden.contains(c))
            result[i] = QLatin1Char('_');
    }
    return result;
}
