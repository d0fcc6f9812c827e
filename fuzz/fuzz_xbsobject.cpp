// Persistent objects read from structured binary documents: the bytes are a
// document whose root children are taken as the stored members of objects
// of every value kind, of a set, of nested objects, and of user settings as
// the environment keeps them ("UserSettings" / class name). What is read is
// saved and read again, which must give the same members.
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "core/XBSObject.h"

#include "platform/SysUtils.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class TFuzzNested : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER Value)
    Q_PROPERTY(QString Text MEMBER Text)
public:
    Q_INVOKABLE TFuzzNested() { SetDefaults(); }
    void SetDefaults() override
    {
        Value = 7;
        Text.clear();
    }
    int Value;
    QString Text;
};

class TFuzzKinds : public TXBSObject
{
    Q_OBJECT
public:
    enum TSide { sdTop, sdBottom, sdLeft };
    Q_ENUM(TSide)
    enum TOption { opA = 1, opB = 2, opC = 4 };
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    Q_PROPERTY(int I MEMBER I)
    Q_PROPERTY(uint U MEMBER U)
    Q_PROPERTY(short S MEMBER S)
    Q_PROPERTY(uchar B MEMBER B)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(float F MEMBER F)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QByteArray Ansi MEMBER Ansi)
    Q_PROPERTY(TDateTimeValue Stamp MEMBER Stamp)
    Q_PROPERTY(TTimeValue Time MEMBER Time)
    Q_PROPERTY(TSide Side MEMBER Side)
    Q_PROPERTY(TOptions Options READ GetOptions WRITE SetOptions)
    Q_PROPERTY(TFuzzNested *Nested READ Nested)
    Q_PROPERTY(int Field MEMBER Field DESIGNABLE false)

public:
    Q_INVOKABLE TFuzzKinds() { SetDefaults(); }
    void SetDefaults() override
    {
        I = 1;
        U = 2;
        S = 3;
        B = 4;
        Flag = true;
        D = 0.5;
        F = 0.25f;
        Text = QStringLiteral("t");
        Ansi = "a";
        Stamp = 1.5;
        Time = 0.5;
        Side = sdLeft;
        Options = opA;
        Field = 5;
    }
    TOptions GetOptions() const { return Options; }
    void SetOptions(TOptions AValue) { Options = AValue; }
    TFuzzNested *Nested() const { return FNested.get(); }

    int I;
    uint U;
    short S;
    uchar B;
    bool Flag;
    double D;
    float F;
    QString Text;
    QByteArray Ansi;
    TDateTimeValue Stamp;
    TTimeValue Time;
    TSide Side;
    TOptions Options;
    int Field;
    const std::unique_ptr<TFuzzNested> FNested = std::make_unique<TFuzzNested>();
};

class TFuzzGrid : public TUserSettings
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "TFuzzGrid")
    Q_PROPERTY(double Step MEMBER Step)
public:
    Q_INVOKABLE TFuzzGrid() = default;
    double Step = 10;
};

class TFuzzSettings : public TUserSettings
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "THashSettings")
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Last MEMBER Last)
    Q_PROPERTY(TFuzzGrid *Grid READ Grid)
public:
    Q_INVOKABLE TFuzzSettings() = default;
    TFuzzGrid *Grid() const { return FGrid.get(); }
    int Count = 0;
    QString Last;
    QStringList Unstored;   // a kind the serialiser passes over
    const std::unique_ptr<TFuzzGrid> FGrid = std::make_unique<TFuzzGrid>();
};

namespace {

// Saved, reloaded into a fresh object and saved again: the same bytes.
void CheckStable(const TXBSObject &Obj, TXBSObject &Fresh)
{
    TXBSDoc a, b;
    Obj.SaveTo(&a);
    Fresh.LoadFrom(&a);
    Fresh.SaveTo(&b);
    if (a.RawByteStr() != b.RawByteStr())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;   // not a document: the document target covers that
    }
    TFuzzKinds kinds, kinds2;
    TFuzzSettings settings, settings2;
    try {
        kinds.SetUsePublicFields(size & 1);
        kinds2.SetUsePublicFields(size & 1);
        kinds.LoadFrom(&doc);
        TXBSNode *user = doc.FindNode("UserSettings");
        settings.LoadFrom(user ? user->FindNode(settings.SettingsName()) : &doc);
    } catch (const Exception &) {
        // A value of a kind that can't be converted is an error.
        return 0;
    }
    CheckStable(kinds, kinds2);
    CheckStable(settings, settings2);
    return 0;
}

#include "fuzz_xbsobject.moc"
