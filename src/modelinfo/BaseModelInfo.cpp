/*
 * Keeps the state shared by all model kinds in step with the name map, the texture dictionary
 * store and the 2D-effect store. Naming a model also derives its key and registers it. References
 * to the model are matched by references to its dictionary, both through the current m_txdSlot, so
 * the slot must be set before the first reference and stay the same until the last is dropped.
 * Shutdown returns the links to their empty values.
 */
#include "src/modelinfo/BaseModelInfo.h"

#include <cstring>

#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/rw/TxdStore.h"
#include "streaming/ColModel.h"

namespace {

// One entry per byte value, each the result of eight shift steps. For 128, seven shifts bring the
// set bit down to 1 and the eighth yields 0xEDB88320.
struct CrcTable {
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

const CrcTable kCrcTable;

}  // namespace

CBaseModelInfo::CBaseModelInfo(uint8_t kind)
    : m_name{},
      m_type(kind),
      m_num2dEffects(0),
      m_bOwnsColModel(false),
      m_colModel(nullptr),
      m_2dEffectsID(-1),
      m_objectDataIndex(-1),
      m_refCount(0),
      m_txdSlot(-1),
      m_nameKey(0),
      m_modelId(-1),
      m_isPlaced(0),
      m_hasAnimation(false)
{
}

uint32_t CBaseModelInfo::GetNameKey(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        // Only ASCII a to z are folded, so the key does not depend on the locale.
        const unsigned char c = (*p >= 'a' && *p <= 'z') ? static_cast<unsigned char>(*p - 'a' + 'A') : *p;
        crc = kCrcTable.entries[(crc ^ c) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

void CBaseModelInfo::SetModelName(const char* name)
{
    if (!name)
        name = "";
    // At most 20 characters are copied: a 25-character name keeps its first 20, with the
    // terminator at index 20. The key is computed from this shortened copy, while the map receives
    // the whole name.
    const size_t length = strnlen(name, kModelNameSize - 1);
    memcpy(m_name, name, length);
    m_name[length] = '\0';
    m_nameKey = GetNameKey(m_name);
    CModelInfo::RegisterName(name, this);
}

// Every model uses dictionary slot 0: its textures are found by name through the
// texture databases, whatever dictionary its file names.
void CBaseModelInfo::SetTexDictionary(const char*) { m_txdSlot = 0; }

void CBaseModelInfo::AddRef()
{
    ++m_refCount;
    AddTexDictionaryRef();
}

void CBaseModelInfo::RemoveRef()
{
    --m_refCount;
    RemoveTexDictionaryRef();
}

void CBaseModelInfo::AddTexDictionaryRef() { ModelInfoServices_AddTxdRef(m_txdSlot); }
void CBaseModelInfo::RemoveTexDictionaryRef() { ModelInfoServices_RemoveTxdRef(m_txdSlot); }

void CBaseModelInfo::Init2dEffects()
{
    m_num2dEffects = 0;
    m_2dEffectsID = -1;
}

void CBaseModelInfo::Shutdown()
{
    // A collision model that is not owned belongs to someone else, as with the built-in models,
    // and is only let go.
    if (m_bOwnsColModel)
        delete m_colModel;
    m_colModel = nullptr;
    m_bOwnsColModel = false;
    // Must come before m_txdSlot is reset, because a clump model drops its dictionary reference
    // through that slot here.
    DeleteRwObject();
    m_2dEffectsID = -1;
    m_objectDataIndex = -1;
    m_num2dEffects = 0;
    m_txdSlot = -1;
}

C2dEffect* CBaseModelInfo::Get2dEffect(int32_t n)
{
    if (m_2dEffectsID < 0)
        return nullptr;
    // n counts from the model's first record: with m_2dEffectsID 40, n = 3 reads record 43.
    const int32_t index = m_2dEffectsID + n;
    if (index < 0) {
        AssertFailed("index >= 0", "src/core/templates", 26, "GetItem");
        return nullptr;
    }
    if (index >= k2dEffectStoreSize) {
        AssertFailed("index < n", "src/core/templates", 27, "GetItem");
        return nullptr;
    }
    return CModelInfo::Get2dEffectRecord(index);
}
