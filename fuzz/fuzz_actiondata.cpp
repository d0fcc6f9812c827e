// The remembered action data file: the bytes are the file. A file that
// cannot be read gives an empty "ActionData"; what was read goes to an
// action and a string list, is saved, and reads back to the same bytes.
#include "ActionHarness.h"
#include "FuzzSupport.h"

#include "editing/ActionDataStorage.h"
#include "editing/BaseAction.h"

#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class TFuzzAction : public TBaseAction
{
public:
    explicit TFuzzAction(IActionView *View) : TBaseAction(View, nullptr, nullptr, nullptr) {}
    QString ClassName() const override { return QStringLiteral("TContourEditorAction"); }
    void SaveData(TXmlNode *Node) override
    {
        Node->WriteInteger("Count", Count, 0);
        Node->WriteFloat("Step", Step, 0);
        Node->WriteString("Text", Text);
    }
    void LoadData(TXmlNode *Node) override
    {
        Count = Node->ReadInteger("Count");
        Step = Node->ReadFloat("Step");
        Text = Node->ReadString("Text");
    }
    int32_t Count = 0;
    double Step = 0;
    QString Text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.xml"));
    const QString out1 = dir.filePath(QStringLiteral("out1.xml"));
    const QString out2 = dir.filePath(QStringLiteral("out2.xml"));
    FuzzWriteFile(in, data, size);
    TAppEnvironment env(QString(), false);
    {
        TActionDataStorage storage(in, &env);
        FuzzCheck(storage.Root().Name() == "ActionData");
        TFakeActionView view;
        TFuzzAction action(&view);
        storage.LoadAction(&action);
        storage.SaveAction(&action);
        TActionDataStorageList *list = storage.GetStringList(QStringLiteral("Recent"));
        for (int i = 1; i < list->Count(); ++i)
            FuzzCheck(list->Strings(i - 1) < list->Strings(i));
        list->Add(QStringLiteral("added"));
        storage.SaveToFile(out1);
    }
    TActionDataStorage again(out1, &env);
    again.SaveToFile(out2);
    FuzzCheck(FuzzReadFile(out1) == FuzzReadFile(out2));
    return 0;
}
