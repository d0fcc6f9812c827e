#include "app/AppProviders.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

IFormPreviewDoor::~IFormPreviewDoor() = default;

namespace {

// Set at start-up on the main thread, then only read.
TPreviewFactory &PreviewFactory()
{
    static TPreviewFactory f;
    return f;
}

TFurnDBViewer &FurnDBViewer()
{
    static TFurnDBViewer v;
    return v;
}

} // namespace

void TAppProviders::SetPreviewFactory(TPreviewFactory Factory)
{
    PreviewFactory() = std::move(Factory);
}

void TAppProviders::SetFurnDBViewer(TFurnDBViewer Viewer)
{
    FurnDBViewer() = std::move(Viewer);
}

bool TAppProviders::PreviewAvailable()
{
    return bool(PreviewFactory());
}

std::unique_ptr<IFormPreviewDoor> TAppProviders::CreatePreview(TXBSNode *PreviewParams)
{
    if (!PreviewFactory()) {
        TDialogs::MsgBox(TranslateText("Предварительный просмотр дверей пока недоступен."));
        return nullptr;
    }
    return PreviewFactory()(PreviewParams);
}

void TAppProviders::ViewFurnBase()
{
    if (!FurnDBViewer()) {
        TDialogs::MsgBox(TranslateText("Редактор базы фурнитуры пока недоступен."));
        return;
    }
    FurnDBViewer()();
}
