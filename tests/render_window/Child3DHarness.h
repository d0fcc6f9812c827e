// A model window on a recording host: the host's calls are logged, its
// settings live in a temporary folder, message boxes are recorded and the
// view draws through a GL context system that never opens a display.
#pragma once

#include "ActionHarness.h"
#include "FakeGLContextSystem.h"
#include "NullDialogs.h"
#include "RecordingHost.h"
#include "TempSettings.h"

#include "editing/ActionDataStorage.h"
#include "render/window/Child3D.h"

#include <QPoint>
#include <QStringList>

#include <memory>

// Records what the boxes showed and the key each was remembered under.
class TKeyedBoxRecorder : public TBoxRecorder
{
public:
    QStringList Keys;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Keys << TDialogs::MessageID;
        return TBoxRecorder::ShowMessageBox(Box, Result, Checked);
    }
};

struct TChild3DFixture
{
    TTempSettings Settings;
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    TRecordingHost Host;
    TKeyedBoxRecorder Boxes;
    std::unique_ptr<TCustomChild3D> Window;

    TChild3DFixture()
    {
        Window = std::make_unique<TCustomChild3D>(&Host, nullptr, &Group);
        Window->resize(400, 300);
        Window->Control3D()->resize(400, 300);
        Window->Control3D()->SetViewport(400, 300);
        Window->AfterConstruction();
    }
};
