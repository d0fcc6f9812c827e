// The drawing settings of a test: the program's settings on temporary
// folders, and a fresh settings tree (read from the empty settings folder,
// so every value has its default) that is freed again afterwards.
#pragma once

#include "TempSettings.h"

#include "drawings/DrawingsParams.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <QFile>

class DrawingsTest : public ::testing::Test
{
protected:
    DrawingsTest() { drawings::FreeCreateDrawingsParams(); }
    ~DrawingsTest() override { drawings::FreeCreateDrawingsParams(); }

    drawings::TCreateDrawingsParams &Params() { return drawings::CreateDrawingsParams(); }

    // A settings tree read from XML text.
    static std::unique_ptr<drawings::TCreateDrawingsParams> Read(const QByteArray &Xml)
    {
        auto p = std::make_unique<drawings::TCreateDrawingsParams>();
        TNativeXml xml;
        xml.LoadFromBytes(Xml);
        p->LoadFrom(xml.Root());
        return p;
    }

    static void WriteFile(const QString &Name, const QByteArray &Data)
    {
        QFile f(Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }

    TTempSettings FSettings;
};
