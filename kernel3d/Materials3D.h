// Render materials: colour or texture picture, light values and how the
// texture is laid onto a surface; the material list of a designer, found by
// name, and the materials file (tagged stream or XML).
#pragma once

#include "kernel3d/Kernel3DIDs.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TExStream;

// The renderer's loaded texture, cached in its material. Video textures
// override the two properties.
class TCustomTexture : public TObject
{
public:
    virtual int Volume() const { return -1; }
    virtual void SetVolume(int) {}
    virtual int Balance() const { return 2147483647; }
    virtual void SetBalance(int) {}
};

class TMaterial : public TObject
{
public:
    explicit TMaterial(const QString &AName);
    ~TMaterial() override;
    TMaterial(const TMaterial &) = delete;
    TMaterial &operator=(const TMaterial &) = delete;

    void SetDefaults();
    // Every value but the name and the texture cache; an AmbientLight below
    // 0 or above 3 becomes 0.5.
    void Assign(const TMaterial *Src);

    const QString &MaterialName() const noexcept { return FName; }
    uint32_t DiffuseColor() const noexcept { return FDiffuseColor; }
    void SetDiffuseColor(uint32_t AValue) noexcept { FDiffuseColor = AValue; }
    // Changing ColorUse, Path or Retry drops the cached texture.
    bool ColorUse() const noexcept { return FColorUse; }
    void SetColorUse(bool AValue);
    const QString &Path() const noexcept { return FPath; }
    void SetPath(const QString &AValue);
    bool Retry() const noexcept { return FRetry; }
    void SetRetry(bool AValue);
    float AmbientLight() const noexcept { return FAmbientLight; }
    void SetAmbientLight(float AValue) noexcept { FAmbientLight = AValue; }
    float MirrorValue() const noexcept { return FMirror; }
    void SetMirrorValue(float AValue) noexcept { FMirror = AValue; }
    float TransparentValue() const noexcept { return FTransparent; }
    void SetTransparentValue(float AValue) noexcept { FTransparent = AValue; }
    float ShinessValue() const noexcept { return FShiness; }
    void SetShinessValue(float AValue) noexcept { FShiness = AValue; }
    float BrightValue() const noexcept { return FBright; }
    void SetBrightValue(float AValue) noexcept { FBright = AValue; }
    float TexDX() const noexcept { return FTexDX; }
    void SetTexDX(float AValue) noexcept { FTexDX = AValue; }
    float TexDY() const noexcept { return FTexDY; }
    void SetTexDY(float AValue) noexcept { FTexDY = AValue; }
    float TexSX() const noexcept { return FTexSX; }
    void SetTexSX(float AValue) noexcept { FTexSX = AValue; }
    float TexSY() const noexcept { return FTexSY; }
    void SetTexSY(float AValue) noexcept { FTexSY = AValue; }
    // Degrees.
    float Angle() const noexcept { return FAngle; }
    void SetAngle(float AValue) noexcept { FAngle = AValue; }
    bool Stretch() const noexcept { return FStretch; }
    void SetStretch(bool AValue) noexcept { FStretch = AValue; }
    TCustomTexture *TextureObject() const noexcept { return FTexture.get(); }
    void SetTextureObject(std::unique_ptr<TCustomTexture> AValue) noexcept { FTexture = std::move(AValue); }

    // The tagged form inside a materials file block.
    void SaveTo(TExStream &Stream) const;
    void LoadFrom(TExStream &Stream);
    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    void CheckAmbient() noexcept;

    QString FName;
    uint32_t FDiffuseColor = 0x00FF00;
    bool FColorUse = false;
    QString FPath;
    float FAmbientLight = 0.5f;
    float FMirror = 0;
    float FTransparent = 0;
    float FShiness = 0;
    float FBright = 0;
    float FTexDX = 0, FTexDY = 0;
    float FTexSX = 1000, FTexSY = 1000;
    float FAngle = 0;
    bool FStretch = false;
    bool FRetry = false;
    std::unique_ptr<TCustomTexture> FTexture;
};

using TMaterialEvent = TMethod<TMaterial *>;

// The render materials of one designer, by exact (case-sensitive) name; the
// list owns them.
class TMaterialList : public TObject
{
public:
    explicit TMaterialList(TRenderer *ARender = nullptr);
    ~TMaterialList() override;
    TMaterialList(const TMaterialList &) = delete;
    TMaterialList &operator=(const TMaterialList &) = delete;

    TRenderer *Render() const noexcept { return FRender; }
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // The material of that name, or null.
    TMaterial *Find(const QString &Name) const;
    bool MaterialExists(const QString &Name) const { return Find(Name) != nullptr; }
    // The material of that name, made (with defaults) when missing; an empty
    // name is "Noname". OnAdd fires for a new material outside an update.
    TMaterial *AddMaterial(const QString &Name);
    TMaterial *AddCopy(const TMaterial *Mt);
    // Copies every material of List over the one of the same name here.
    void AddList(const TMaterialList &List);
    // Frees one material (callers make sure nothing refers to it).
    void Remove(const QString &Name);
    void Clear();
    // Frees the materials the model of the renderer's designer does not use.
    void RemoveUnused();

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate() noexcept { --FUpdateCount; }
    const TMaterialEvent &OnAdd() const noexcept { return FOnAdd; }
    void SetOnAdd(const TMaterialEvent &AValue) noexcept { FOnAdd = AValue; }
    void NotifyOnAdd(TMaterial *Mt);

    const QString &DefaultTextureFileName() const noexcept { return FDefaultTextureFileName; }
    void SetDefaultTextureFileName(const QString &AValue) { FDefaultTextureFileName = AValue; }
    const QString &TexPath() const noexcept { return FTexPath; }
    void SetTexPath(const QString &AValue) { FTexPath = AValue; }

    // Materials in enumeration order (the order the file stores them in).
    std::vector<TMaterial *> Materials() const;

    // The materials file body; a wrong signature raises ERWError.
    void SaveToStream(TExStream &Stream) const;
    void LoadFromStream(TExStream &Stream);
    // False when the file cannot be written or read (or is not a materials
    // file); the previous file survives a failed save.
    bool SaveToFile(const QString &FileName) const;
    bool LoadFromFile(const QString &FileName);
    bool SaveToFileXml(const QString &FileName) const;
    bool LoadFromFileXml(const QString &FileName);
    // Filter: only the materials that object uses (all without filter).
    void SaveToXBS(TXBSNode *Node, const TObject3D *Filter = nullptr) const;
    void LoadFromXBS(const TXBSNode *Node);

private:
    TRenderer *FRender;
    // Ordered by name, so enumeration and files are deterministic.
    std::map<QString, std::unique_ptr<TMaterial>> FItems;
    QString FDefaultTextureFileName;
    QString FTexPath;
    TMaterialEvent FOnAdd;
    int FUpdateCount = 0;
};
