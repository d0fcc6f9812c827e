// Values that actions remember between runs: an XML document with the root
// "ActionData" holding one element per action class (what the action writes
// in SaveData) and one element per named string list, plus one section of
// the application environment per action class (what it writes in
// SaveSettings). Values are written with their defaults, and a default is
// left out; an element or section left empty is removed.
#pragma once

#include "platform/Events.h"
#include "platform/NativeXml.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAppEnvironment;
class TBaseAction;
class TActionDataStorage;

// A sorted list of texts kept in one element of the storage, named after the
// list; adding a text the list holds already changes nothing.
class TActionDataStorageList : public TObject
{
public:
    // Reads the element of AName (created when missing).
    TActionDataStorageList(TActionDataStorage *AStorage, const QString &AName);
    // Flushes; a failure is dropped (there is no caller to take it).
    ~TActionDataStorageList() override;
    TActionDataStorageList(const TActionDataStorageList &) = delete;
    TActionDataStorageList &operator=(const TActionDataStorageList &) = delete;

    const QString &Name() const noexcept { return FName; }
    // Writes the lines into the element, one a line.
    void Flush();

    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    const QString &Strings(int Index) const;
    // The position of the text, the one it had when it was there already.
    int Add(const QString &S);
    int IndexOf(const QString &S) const;
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }
    // Every line followed by CR LF, as the settings keep lists of lines.
    QString Text() const;
    // Replaces the lines with those of AValue (split at CR LF, CR or LF),
    // sorted, repeats dropped.
    void SetText(const QString &AValue);

private:
    TActionDataStorage *FStorage;
    QString FName;
    QStringList FItems;
};

class TActionDataStorage : public TObject
{
public:
    // With a file name the file is read now and written when the storage is
    // freed. AEnvironment keeps the settings half; none given: the program's
    // (when there is one at the time of use).
    explicit TActionDataStorage(const QString &AFileName = QString(), TAppEnvironment *AEnvironment = nullptr);
    // Saves to the file when there is one. A failed save is logged, never
    // raised: the storage and its lists are freed all the same.
    ~TActionDataStorage() override;
    TActionDataStorage(const TActionDataStorage &) = delete;
    TActionDataStorage &operator=(const TActionDataStorage &) = delete;

    // The root named "ActionData", without children.
    void Clear();
    // A file that is missing, unreadable or not XML leaves the document empty;
    // other errors pass. The root is named "ActionData" afterwards, whatever
    // the file called it.
    void LoadFromFile(const QString &FileName);
    // Flushes the string lists, then writes the file (readable, atomically).
    // Errors pass.
    void SaveToFile(const QString &FileName);

    // The root's child of that name; with Create made when missing, else no
    // node when missing.
    TXmlNode NodeByName(const QString &ActionName, bool Create);
    TXmlNode Root() noexcept { return FData.Root(); }
    TNativeXml &Data() noexcept { return FData; }
    const QString &FileName() const noexcept { return FFileName; }

    // The list handed out before under exactly this name, else a new one the
    // storage keeps and owns.
    TActionDataStorageList *GetStringList(const QString &AName);

    // The action's element is emptied and given to its SaveData, its
    // environment section emptied and given to its SaveSettings; either is
    // removed when it is left without children.
    void SaveAction(TBaseAction *Action);
    // LoadData and LoadSettings, each only when the class has its element or
    // section.
    void LoadAction(TBaseAction *Action);

private:
    TAppEnvironment *Environment() const;

    QString FFileName;
    TNativeXml FData;
    std::vector<std::unique_ptr<TActionDataStorageList>> FStrLists;
    TAppEnvironment *FEnvironment;   // not owned
};
