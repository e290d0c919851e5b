// GL object wrappers: mainThread side (create and release record commands).

#include "gl3/CMTBuffer.h"

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"

#include <cstring>

namespace rw::gl3 {
namespace {

// Commands carry the base-class pointer (CMTBuffer*, CMTRaster*), which is what the
// executor reads back.
void RecordWithPointer(uint32_t opcode, const void* object)
{
    // The arguments added between begin and end must match, in type and order, what the executor
    // reads for this opcode.
    RenderQueue::BeginCommand(opcode);
    RenderQueue::AddPointer(object);
    RenderQueue::EndCommand();
}

}  // namespace

CMTVertexBuffer* CMTVertexBuffer::Create()
{
    auto* buffer = new CMTVertexBuffer();
    // The cast has to happen here: once the address has become a plain const void*, no conversion
    // can adjust it to the base class any more.
    RecordWithPointer(kCmdGenVertexBuffer, static_cast<CMTBuffer*>(buffer));
    return buffer;
}

void CMTVertexBuffer::Release()
{
    RecordWithPointer(kCmdDeleteVertexBuffer, static_cast<CMTBuffer*>(this));
}

CMTIndexBuffer* CMTIndexBuffer::Create()
{
    auto* buffer = new CMTIndexBuffer();
    RecordWithPointer(kCmdGenIndexBuffer, static_cast<CMTBuffer*>(buffer));
    return buffer;
}

void CMTIndexBuffer::Release()
{
    RecordWithPointer(kCmdDeleteIndexBuffer, static_cast<CMTBuffer*>(this));
}

CMTBufferStorage* CMTBufferStorage::Create(uint32_t target, uint64_t size)
{
    auto* buffer = new CMTBufferStorage();
    // Target and size are stored before the command is recorded, because the command carries the
    // wrapper's address and nothing else.
    buffer->target = target;
    buffer->size = size;
    RecordWithPointer(kCmdCreateBufferStorage, buffer);
    return buffer;
}

void CMTBufferStorage::Write(CMTBufferStorage* buffer, const void* source, uint32_t length)
{
    if (!buffer || !source || length == 0)
        return;
    // The caller may change or free its bytes as soon as this returns, while the UI thread reads
    // them later, so the command points to a private copy.
    auto* block = new uint8_t[length];
    std::memcpy(block, source, length);
    RenderQueue::BeginCommand(kCmdWriteBufferStorage);
    RenderQueue::AddPointer(buffer);
    RenderQueue::AddUint32(length);
    RenderQueue::AddPointer(block);
    // When the record is refused, no command refers to the block and it is deleted here.
    if (!RenderQueue::EndCommand()) {
        delete[] block;
        return;
    }
    // Queued behind the write, so the block outlives the copy that reads it.
    RecordWithPointer(kCmdFreeBlock, block);
}

void CMTBufferStorage::Release() { RecordWithPointer(kCmdDeleteBufferStorage, this); }

CMTTexture* CMTTexture::Create()
{
    auto* texture = new CMTTexture();
    RecordWithPointer(kCmdGenTexture, static_cast<CMTRaster*>(texture));
    return texture;
}

void CMTTexture::Release()
{
    RecordWithPointer(kCmdDeleteTexture, static_cast<CMTRaster*>(this));
}

CMTRenderBuffer* CMTRenderBuffer::Create(uint32_t width, uint32_t height)
{
    auto* buffer = new CMTRenderBuffer();
    // Recorded by hand because RecordWithPointer has no room for the size. The order is pointer,
    // width, height.
    RenderQueue::BeginCommand(kCmdGenRenderbuffer);
    RenderQueue::AddPointer(static_cast<CMTRaster*>(buffer));
    RenderQueue::AddUint32(width);
    RenderQueue::AddUint32(height);
    RenderQueue::EndCommand();
    return buffer;
}

void CMTRenderBuffer::Release()
{
    RecordWithPointer(kCmdDeleteRenderbuffer, static_cast<CMTRaster*>(this));
}

uint32_t* createVertexArray()
{
    // The cell's address serves as the handle from now on. Its value stays 0 until the create
    // command has run.
    auto* cell = new uint32_t(0);
    RecordWithPointer(kCmdGenVertexArray, cell);
    return cell;
}

void deleteVertexArray(uint32_t* cell)
{
    if (cell)
        RecordWithPointer(kCmdDeleteVertexArray, cell);
}

}  // namespace rw::gl3
