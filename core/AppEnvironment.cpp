#include "core/AppEnvironment.h"

#include "core/XBSFormat.h"
#include "platform/Broadcast.h"

#include <QCoreApplication>
#include <QMetaClassInfo>
#include <QRandomGenerator>
#include <QtGlobal>

namespace {

// Name of the change notice shared by the suite's programs.
const char *const kUpdateMessageName = "Vorta10Environment";
constexpr QByteArrayView kUserSettings = "UserSettings";

std::unique_ptr<TAppEnvironment> gEnvironment;
bool gEnvironmentCreated = false;
bool gFreeRegistered = false;

// Freed while the application object still exists, so that the final flush
// can still reach the other programs.
void FreeAppEnvironment()
{
    gEnvironment.reset();
}

void SetGlobal(std::unique_ptr<TAppEnvironment> env)
{
    std::swap(gEnvironment, env);
    gEnvironmentCreated = true;
    if (!gFreeRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(FreeAppEnvironment);
        gFreeRegistered = true;
    }
    // env (the previous one, if any) is freed and flushed here.
}

} // namespace

// ---------------------------------------------------------------------------

TUserSettings::TUserSettings()
{
    FUsePublic = true;
}

QByteArray TUserSettings::SettingsName() const
{
    const QMetaObject *mo = metaObject();
    const int i = mo->indexOfClassInfo("XBSName");
    // Inheriting the base class's name would make two classes share a node.
    if (i < mo->classInfoOffset())
        throw Exception(Format("User settings class %s states no XBSName", mo->className()));
    return QByteArray(mo->classInfo(i).value());
}

// ---------------------------------------------------------------------------

TAppEnvironment::TAppEnvironment(const QString &FileName, bool AutoUpdate)
    : FHandler(QRandomGenerator::global()->bounded(2147483647u)),
      FData(std::make_unique<TXBSDoc>()),
      FFileName(FileName),
      FAutoUpdate(AutoUpdate)
{
    if (AutoUpdate && !FileName.isEmpty()) {
        FEvents = std::make_unique<TBroadcastChannel>(QString::fromLatin1(kUpdateMessageName));
        FEvents->OnMessage = TBroadcastChannel::TMessageEvent(this, &TAppEnvironment::HandleMessage);
        FEvents->Listen();
        FUpdateMessage = FEvents->Message();
    }
    Load();
}

TAppEnvironment::~TAppEnvironment()
{
    try {
        Flush();
    } catch (const std::exception &e) {
        qWarning("Environment not saved: %s", e.what());
    }
}

void TAppEnvironment::Load()
{
    if (FFileName.isEmpty())
        return;
    // Read into a document of its own, so that a damaged or half-written
    // file never empties the one we hold (and the next Flush can't then
    // overwrite the shared file with nothing).
    // Any failure to read (missing, locked, damaged in any way) keeps the
    // environment working with what it had: the program must still start.
    auto loaded = std::make_unique<TXBSDoc>();
    try {
        loaded->LoadFromFile(FFileName);
    } catch (const EStreamError &) {
        return;
    } catch (const std::exception &e) {
        qWarning("Environment file not read: %s", e.what());
        return;
    }
    FData = std::move(loaded);
    OnUpdate.Invoke(this);
}

void TAppEnvironment::Flush()
{
    if (OnUpdate.Invoking() || OnExternalUpdate.Invoking() || FFileName.isEmpty())
        return;
    FData->SaveToFile(FFileName);
    if (FEvents)
        FEvents->Post(FHandler, 0);
}

TXBSNode *TAppEnvironment::Section(QByteArrayView Name, bool Create)
{
    return Create ? FData->FindOrCreate(Name) : FData->FindNode(Name);
}

void TAppEnvironment::LoadUserSettings(TUserSettings *Settings)
{
    const QByteArray name = Settings->SettingsName();
    TXBSNode *section = FData->FindOrCreate(kUserSettings);
    Settings->LoadFrom(section->FindNode(name));
}

void TAppEnvironment::SaveUserSettings(TUserSettings *Settings)
{
    const QByteArray name = Settings->SettingsName();
    TXBSNode *node = FData->FindOrCreate(kUserSettings)->FindOrCreate(name);
    node->Clear();
    Settings->SaveTo(node);
}

void TAppEnvironment::NotifyUpdate(TObject *Sender)
{
    OnUpdate.Invoke(Sender);
}

void TAppEnvironment::HandleMessage(uint32_t WParam, uint32_t /*LParam*/)
{
    // Our own notices come back to us too.
    if (WParam == FHandler)
        return;
    // Called from the event loop: nobody above can take an error.
    try {
        Load();
        OnExternalUpdate.Invoke(this);
        OnUpdate.Invoke(this);
    } catch (const std::exception &e) {
        qWarning("Environment update failed: %s", e.what());
    }
}

// ---------------------------------------------------------------------------

TAppEnvironment *CreateAppEnvironment(const QString &FileName, bool AutoUpdate)
{
    SetGlobal(std::make_unique<TAppEnvironment>(FileName, AutoUpdate));
    return gEnvironment.get();
}

TAppEnvironment *GetAppEnvironment()
{
    if (!gEnvironmentCreated)
        SetGlobal(std::make_unique<TAppEnvironment>(QString(), false));
    return gEnvironment.get();
}
