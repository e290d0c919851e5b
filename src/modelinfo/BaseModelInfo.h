#pragma once
// The abstract base of every model info: a model's name and name key, kind, collision
// model, reference count and texture dictionary, and the virtual operations through
// which streaming attaches render objects and entities create instances. Kinds:
// 1 simple, 3 time, 4 weapon, 5 clump, 6 vehicle, 7 ped (2 is not used).
// mainThread only.

#include <cstdint>

namespace rw {
struct Object;
struct Matrix;
}
class CColModel;
class C2dEffect;

enum ModelInfoType : uint8_t {
    MITYPE_SIMPLE = 1,
    MITYPE_TIME = 3,
    MITYPE_WEAPON = 4,
    MITYPE_CLUMP = 5,
    MITYPE_VEHICLE = 6,
    MITYPE_PED = 7,
};

enum { kModelNameSize = 21 };  // 20 characters and the terminator

class CBaseModelInfo
{
public:
    explicit CBaseModelInfo(uint8_t kind);
    virtual ~CBaseModelInfo() = default;
    CBaseModelInfo(const CBaseModelInfo&) = delete;
    CBaseModelInfo& operator=(const CBaseModelInfo&) = delete;

    // Frees an owned collision model, drops the render object and the 2D effects, and
    // forgets the texture dictionary.
    virtual void Shutdown();
    virtual void DeleteRwObject() = 0;
    // A new engine object for an entity; null while the model is not loaded.
    virtual rw::Object* CreateInstance() = 0;
    virtual rw::Object* CreateInstanceAt(const rw::Matrix& matrix) = 0;
    virtual rw::Object* GetRwObject() = 0;
    virtual void SetAnimBlockName(const char*) {}
    virtual void ResolveAnimBlockName() {}
    virtual int32_t GetAnimBlockIndex() { return -1; }
    // Record first2dEffect + n of the 2D-effect store; null when the model has none or
    // the index falls outside the store (reported).
    virtual C2dEffect* Get2dEffect(int32_t n);

    // Keeps at most 20 characters (the name map keeps the whole name) and registers
    // the name.
    void SetModelName(const char* name);
    const char* GetModelName() const { return m_name; }
    // The dictionary store's slot named txdName (any case), added when the store has
    // none of that name; -1 (logged by the store) when it cannot give one.
    void SetTexDictionary(const char* txdName);
    void AddRef();
    void RemoveRef();
    void AddTexDictionaryRef();
    void RemoveTexDictionaryRef();
    void Init2dEffects();

    // CRC-32 (reflected, start 0xFFFFFFFF, no final inversion) of the name in upper
    // case: names differing only in case share a key.
    static uint32_t GetNameKey(const char* name);

    char m_name[kModelNameSize];
    uint8_t m_type;
    uint8_t m_num2dEffects;
    bool m_bOwnsColModel;
    CColModel* m_colModel;
    int16_t m_2dEffectsID;  // first record in the 2D-effect store, -1 for none
    int16_t m_objectDataIndex;
    uint16_t m_refCount;
    int16_t m_txdSlot;
    uint32_t m_nameKey;
    int16_t m_modelId;  // -1 until the store hands the element out
    uint8_t m_isPlaced;
    bool m_hasAnimation;
};
