#pragma once
// GL object wrappers. GL objects exist only on the UI thread, but mainThread decides
// when it needs one and names it in commands long before any of them ran: a wrapper
// is a small heap object made on mainThread whose GL name the UI thread fills in
// when it runs the create command. Release records the delete command; the UI thread
// deletes the GL object and then the wrapper, in queue order. After Release the
// wrapper belongs to the queue: mainThread must not touch it again.

#include <cstdint>

namespace rw::gl3 {

class CMTBuffer {
public:
    virtual void Release() = 0;
    // Deleted on the UI thread by the executor, never on mainThread.
    virtual ~CMTBuffer() = default;

    uint32_t name = 0;  // GL name; written and read by the UI thread only
};

class CMTVertexBuffer : public CMTBuffer {
public:
    static CMTVertexBuffer* Create();
    void Release() override;
};

class CMTIndexBuffer : public CMTBuffer {
public:
    static CMTIndexBuffer* Create();
    void Release() override;
};

// A persistently mapped buffer. Never made while the buffer-storage capability is
// absent, which it always is; its create command has no action.
class CMTBufferStorage : public CMTBuffer {
public:
    // target: GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER. Synchronous.
    static CMTBufferStorage* Create(uint32_t target, uint64_t size);
    // Copies the bytes now; the UI thread copies them into the mapping later.
    static void Write(CMTBufferStorage* buffer, const void* source, uint32_t length);
    void Release() override;

    uint32_t target = 0;
    uint64_t size = 0;
    void* mapping = nullptr;  // UI thread only
};

class CMTRaster {
public:
    virtual void Release() = 0;
    virtual ~CMTRaster() = default;

    uint32_t name = 0;  // GL name; written and read by the UI thread only
};

class CMTTexture : public CMTRaster {
public:
    static CMTTexture* Create();
    void Release() override;
};

// A GL_DEPTH_COMPONENT32F render buffer of the given size.
class CMTRenderBuffer : public CMTRaster {
public:
    static CMTRenderBuffer* Create(uint32_t width, uint32_t height);
    void Release() override;
};

// Vertex arrays have no wrapper class: a 4-byte heap cell holding the GL name.
uint32_t* createVertexArray();
void deleteVertexArray(uint32_t* cell);

}  // namespace rw::gl3
