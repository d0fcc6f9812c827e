// Upload of a 1024 x 1024 texture with its mipmaps in a real context (run under
// xvfb-run): ours builds the chain with GLU from the RGB bytes as the texture
// cache does; the peer uploads the same bytes as level 0 and has GL generate
// the chain (glGenerateMipmap). After every run the texture it made is read
// back level by level and checked texel by texel against a chain made on the
// CPU in set-up: the exact means of the picture's blocks. Each halving may
// round by up to one step, so level k may be k steps off.
#include "render/GLApi.h"
#include "render/GLTextures.h"

#include "BenchGL.h"

#include <cstdio>
#include <cstdlib>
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
    std::vector<std::vector<float>> Reference;   // level by level, RGB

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
        Reference.emplace_back(Data.begin(), Data.end());
        for (int side = Side / 2; side >= 1; side /= 2) {
            const std::vector<float> &up = Reference.back();
            std::vector<float> level(std::size_t(side) * side * 3);
            const auto at = [&](int x, int y, int c) { return up[(std::size_t(y) * side * 2 + x) * 3 + c]; };
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    for (int c = 0; c < 3; ++c)
                        level[(std::size_t(y) * side + x) * 3 + c] =
                            (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                             at(2 * x + 1, 2 * y + 1, c)) / 4;
            Reference.push_back(std::move(level));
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

    // Whether texture Name holds the reference chain, every level of it
    // and nothing more.
    bool SameAsReference(GLuint Name)
    {
        GL.BindTexture(GL_TEXTURE_2D, Name);
        GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> texels;
        for (int level = 0; level < int(Reference.size()) + 1; ++level) {
            GLint w = 0, h = 0;
            GL.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            GL.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            if (level == int(Reference.size()))
                return w <= 0;
            const int side = Side >> level;
            if (w != side || h != side)
                return false;
            texels.assign(Reference[size_t(level)].size(), 0);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
            for (size_t i = 0; i < texels.size(); ++i)
                if (std::abs(texels[i] - Reference[size_t(level)][i]) > float(level))
                    return false;
        }
        return false;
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
    if (BenchExpect(State, Scene->GL.GetError() == GL_NO_ERROR, "GL error"))
        BenchExpect(State, Scene->SameAsReference(peer ? Scene->Peer : Scene->Ours->GLID()),
                    "the mipmap chain differs from the reference");
}

// 0: GLU's chain (ours), 1: glGenerateMipmap (peer). The driver may work on
// threads of its own (Mesa's llvmpipe does), so uploads are measured by the
// wall clock.
BENCHMARK(BM_UploadWithMipmaps)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunGLScene(argc, argv, Scene, [](const RatioReporter &rep) {
        // A figure, no goal: the cache builds its chains with GLU.
        PrintRatio(rep, "1024x1024 upload: GLU vs glGenerateMipmap", "BM_UploadWithMipmaps/0",
                   "BM_UploadWithMipmaps/1", 0);
    });
}
