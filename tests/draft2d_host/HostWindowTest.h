// The host's drafting windows under keys and the clipboard: a fresh editor
// state and settings folder, the pointer left where it is, the clipboard
// emptied before and after.
#pragma once

#include "NullDialogs.h"
#include "TempSettings.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

struct HostWindowTest : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;

    void SetUp() override
    {
        EditorState() = TEditorState();
        RegisterDraftEditor();
        SetDraftScreenResolution(4, 4);
        SetPointerWarp([](const QPoint &) {});
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
        TempBufer().AllClear();
        QGuiApplication::clipboard()->clear();
    }
    // A key on Target; the requested command starts once the key's call has
    // returned, as the host does it.
    static QString CommandAfter(QWidget *Target, int Key, Qt::KeyboardModifiers Mods)
    {
        QTest::keyClick(Target, Qt::Key(Key), Mods);
        QCoreApplication::processEvents();
        return CurrentCommand() ? CurrentCommand()->ClassName() : QString();
    }
};
