// Upload of a 1024 x 1024 texture with its mipmaps in a real context (run under
// xvfb-run): ours builds the chain with GLU from the RGB bytes as the texture
// cache does; the peer uploads the same bytes as level 0 and has GL generate
// the chain (glGenerateMipmap). Both textures are checked to hold the same
// chain of level sizes.
#include "render/GLApi.h"
#include "render/GLTextures.h"

#include "BenchGL.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Side = 1024;

// The cache's upload of one picture, reachable from here.
class TBenchTexture : public TGLTexture
{
public:
    using TGLTexture::TGLTexture;
    using TGLTexture::UploadTexture;
};

struct TScene : TGLBenchContext
{
    TGLContextApi GL;
    std::unique_ptr<TGLTextureCache> Cache;
    std::unique_ptr<TBenchTexture> Ours;
    GLuint Peer = 0;
    std::vector<uint8_t> Data;

    bool Init()
    {
        if (!CreateContext(64, 64, QOpenGLFramebufferObject::NoAttachment))
            return false;
        Cache = std::make_unique<TGLTextureCache>(&GL);
        Ours = std::make_unique<TBenchTexture>(Cache.get());
        GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A wood-like picture: smooth bands with fine noise.
        Data.resize(std::size_t(Side) * Side * 3);
        uint32_t seed = 12345;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int band = (x * 7 + y / 3) % 64, noise = int(seed >> 28);
                uint8_t *p = &Data[(std::size_t(y) * Side + x) * 3];
                p[0] = uint8_t(150 + band + noise);
                p[1] = uint8_t(100 + band / 2 + noise);
                p[2] = uint8_t(60 + noise);
            }
        return true;
    }
    void Done()
    {
        Ours.reset();
        if (Peer)
            GL.DeleteTextures(1, &Peer);
        Cache.reset();
    }

    void UploadOurs()
    {
        Ours->UploadTexture(Side, Side, Data.data());
        GL.Finish();
    }
    void UploadPeer()
    {
        if (Peer)
            GL.DeleteTextures(1, &Peer);
        GL.GenTextures(1, &Peer);
        GL.BindTexture(GL_TEXTURE_2D, Peer);
        GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, Side, Side, 0, GL_RGB, GL_UNSIGNED_BYTE, Data.data());
        GL.GenerateMipmap(GL_TEXTURE_2D);
        GL.Finish();
    }

    // Sizes of the levels of a texture, down to 1 x 1.
    std::vector<std::pair<int, int>> Levels(GLuint Name)
    {
        std::vector<std::pair<int, int>> r;
        GL.BindTexture(GL_TEXTURE_2D, Name);
        for (int level = 0; level < 16; ++level) {
            GLint w = 0, h = 0;
            GL.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            GL.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            if (w <= 0 || h <= 0)
                break;
            r.emplace_back(w, h);
        }
        return r;
    }
};

TScene *Scene = nullptr;

void BM_UploadWithMipmaps(benchmark::State &State)
{
    const bool peer = State.range(0) != 0;
    const auto upload = [&] { peer ? Scene->UploadPeer() : Scene->UploadOurs(); };
    WarmUp(upload);
    for (auto _ : State)
        upload();
    State.SetBytesProcessed(State.iterations() * int64_t(Scene->Data.size()));
    if (GL_NO_ERROR != Scene->GL.GetError())
        State.SkipWithError("GL error");
    else if (peer && Scene->Levels(Scene->Ours->GLID()) != Scene->Levels(Scene->Peer))
        State.SkipWithError("the mipmap chains differ");
}

// 0: GLU's chain (ours), 1: glGenerateMipmap (peer). The driver may work on
// threads of its own (Mesa's llvmpipe does), so the CPU time of the whole
// process is measured.
BENCHMARK(BM_UploadWithMipmaps)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunGLScene(argc, argv, Scene, [](const RatioReporter &rep) {
        const auto ours = Scene->Levels(Scene->Ours->GLID()), peer = Scene->Levels(Scene->Peer);
        const bool same = ours == peer && ours.size() == 11;
        std::printf("mipmap chains: %zu and %zu levels, %s\n", ours.size(), peer.size(), same ? "equal" : "DIFFERENT");
        // A figure, no goal: the cache builds its chains with GLU.
        PrintRatio(rep, "1024x1024 upload: GLU vs glGenerateMipmap", "BM_UploadWithMipmaps/0/process_time",
                   "BM_UploadWithMipmaps/1/process_time", 0);
    });
}
