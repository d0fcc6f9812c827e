/*
 * Action values are split over two stores, an XML document and the application environment, both
 * keyed by the action's ClassName. String lists are worked on as sorted copies in memory and reach
 * the document only through Flush, which SaveToFile calls before it writes. The lists point back
 * to the storage, so they must be freed while its document still exists.
 */
#include "editing/ActionDataStorage.h"

#include "editing/BaseAction.h"

#include "core/AppEnvironment.h"
#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "platform/SysUtils.h"

#include <QtGlobal>

#include <algorithm>

namespace {

const QByteArray RootName = QByteArrayLiteral("ActionData");

} // namespace

// ===========================================================================
// TActionDataStorageList

TActionDataStorageList::TActionDataStorageList(TActionDataStorage *AStorage, const QString &AName)
    : FStorage(AStorage), FName(AName)
{
    SetText(FStorage->NodeByName(FName, true).ValueAsString());
}

TActionDataStorageList::~TActionDataStorageList()
{
    // An exception leaving a destructor would end the program.
    try {
        Flush();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

void TActionDataStorageList::Flush()
{
    FStorage->NodeByName(FName, true).SetValueAsString(Text());
}

const QString &TActionDataStorageList::Strings(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(SysConst::SListIndexError, Index));
    return FItems[Index];
}

int TActionDataStorageList::Add(const QString &S)
{
    // The binary search relies on FItems being sorted and free of repeats, which holds because
    // lines enter only here. With "a" and "c" in the list, adding "b" inserts it at 1, while
    // adding "c" inserts nothing and also returns 1.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), S);
    const int index = int(it - FItems.begin());
    if (it == FItems.end() || *it != S)
        FItems.insert(index, S);
    return index;
}

int TActionDataStorageList::IndexOf(const QString &S) const
{
    auto it = std::lower_bound(FItems.begin(), FItems.end(), S);
    return it != FItems.end() && *it == S ? int(it - FItems.begin()) : -1;
}

void TActionDataStorageList::Delete(int Index)
{
    Strings(Index);   // range check
    FItems.removeAt(Index);
}

QString TActionDataStorageList::Text() const
{
    return LinesToText(FItems);
}

void TActionDataStorageList::SetText(const QString &AValue)
{
    // Lines go through Add one by one, since the incoming text may be unsorted or hold repeats.
    FItems.clear();
    for (const QString &line : TextToLines(AValue))
        Add(line);
}

// ===========================================================================
// TActionDataStorage

TActionDataStorage::TActionDataStorage(const QString &AFileName, TAppEnvironment *AEnvironment)
    : FFileName(AFileName), FData(RootName), FEnvironment(AEnvironment)
{
    FData.SetWriteOnDefault(false);
    FData.SetXmlFormat(xfReadable);
    if (!FFileName.isEmpty())
        LoadFromFile(FFileName);
}

TActionDataStorage::~TActionDataStorage()
{
    if (!FFileName.isEmpty()) {
        try {
            SaveToFile(FFileName);
        } catch (const std::exception &e) {
            // The previous file stays as it was (the save writes a new file
            // and renames it); the values of this session are lost.
            qWarning("%s", e.what());
        }
    }
    // Each list flushes into FData as it is freed, so this has to happen while FData is alive. The
    // file is already written by now.
    FStrLists.clear();
}

void TActionDataStorage::Clear()
{
    FData.Clear();
    FData.Root().SetName(RootName);
}

// Lists handed out earlier are not reread: they keep their lines and put them into the new
// document at the next Flush.
void TActionDataStorage::LoadFromFile(const QString &FileName)
{
    Clear();
    try {
        FData.LoadFromFile(FileName);
    } catch (const EStreamError &) {
        // Drops whatever a failed load may have left behind.
        FData.Clear();
    }
    FData.Root().SetName(RootName);
}

void TActionDataStorage::SaveToFile(const QString &FileName)
{
    for (const auto &list : FStrLists)
        list->Flush();
    FData.SaveToFile(FileName);
}

TXmlNode TActionDataStorage::NodeByName(const QString &ActionName, bool Create)
{
    const QByteArray name = ActionName.toUtf8();
    TXmlNode root = FData.Root();
    return Create ? root.NodeFindOrCreate(name) : root.FindNode(name);
}

TActionDataStorageList *TActionDataStorage::GetStringList(const QString &AName)
{
    for (const auto &list : FStrLists)
        if (list->Name() == AName)
            return list.get();
    // Held by unique_ptr, so pointers given out stay valid when the vector grows.
    FStrLists.push_back(std::make_unique<TActionDataStorageList>(this, AName));
    return FStrLists.back().get();
}

TAppEnvironment *TActionDataStorage::Environment() const
{
    return FEnvironment ? FEnvironment : GetAppEnvironment();
}

void TActionDataStorage::SaveAction(TBaseAction *Action)
{
    const QString cls = Action->ClassName();
    TXmlNode element = NodeByName(cls, true);
    // Emptied first, so that values the action no longer writes do not survive from an earlier
    // save.
    element.Clear();
    Action->SaveData(&element);
    if (element && element.NodeCount() == 0)
        element.Delete();

    TAppEnvironment *env = Environment();
    if (!env)
        return;
    TXBSNode *section = env->Section(UnicodeToAnsi(cls), true);
    section->Clear();
    Action->SaveSettings(section);
    if (section->Count() == 0)
        section->Delete();
}

// An action that has nothing stored gets no call and keeps the values it has.
void TActionDataStorage::LoadAction(TBaseAction *Action)
{
    const QString cls = Action->ClassName();
    TXmlNode element = NodeByName(cls, false);
    if (element)
        Action->LoadData(&element);
    TAppEnvironment *env = Environment();
    if (!env)
        return;
    if (TXBSNode *section = env->Section(UnicodeToAnsi(cls), false))
        Action->LoadSettings(section);
}
